#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/wy_device_attribute.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class KitDialog;

// The open device's identity and firmware, read only, with three actions: rename the
// device, show its id as a QR code, copy its id. It shows the attribute set of the
// device page's holder and follows it.
class DeviceInfo : public QWidget {
    Q_OBJECT
public:
    explicit DeviceInfo(DeviceScope scope, QWidget* parent = nullptr);

    // The rename dialog, the QR code, the copy.
    KitDialog* openRename();
    void showQrCode();
    void copyDeviceId();
    // Renames the device to the typed name; true when the dialog may close (sent, or
    // nothing to send). An empty name and a failure keep it open with their toast.
    QCoro::Task<bool> rename(QString typed);

    // The seven rows' texts, for tests.
    QStringList rowTexts() const;

private:
    void render();
    std::optional<WyDeviceAttribute> attributes() const;

    DeviceScope m_scope;
    QList<QLabel*> m_rows;
    QToolButton* m_edit;
    QToolButton* m_qr;
    QToolButton* m_copy;
    // The view's calls: they end with it.
    CallScope m_calls;
};
