#pragma once

// What the cruise view tests share: a session on a simulated J3 device, short waits
// and refusals of chosen methods.

#include "manager_test_support.h"

#include "ui/targets/cruise_common.h"

#include <QPushButton>
#include <QStringList>

class CruiseSessionTest : public ManagerSessionTest {
protected:
    QString model() const override { return QStringLiteral("J3"); }

    static CruiseTimings shortTimings()
    {
        using std::chrono::milliseconds;
        return CruiseTimings {milliseconds(30), milliseconds(30), milliseconds(30), milliseconds(30), milliseconds(30)};
    }

    // Clicks the button of `parent` with this text; false when there is none.
    static bool clickButton(QWidget* parent, const QString& text)
    {
        for (QPushButton* b : parent->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                b->click();
                return true;
            }
        }
        return false;
    }

    // The device refuses these methods with {"code": "500", "msg": "busy"}.
    void refuse(const QStringList& methods)
    {
        devicesim::DeviceSimFaults f;
        f.refusalCode = QStringLiteral("500");
        f.errorText = QStringLiteral("busy");
        f.onlyMethods = methods;
        device->faults() = f;
    }
};
