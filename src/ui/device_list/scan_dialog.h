#pragma once

#include "kit/kit_dialog.h"
#include "ui/device_list/logic/scan_dialog_model.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QCheckBox;
class WifiScanner;

// The "Start Scan" dialog: check rows for the local network, the cloud platform (only
// while signed in) and the caller's last check box; Cancel and Confirm.
class ScanDialog : public KitDialog {
    Q_OBJECT
public:
    ScanDialog(const ScanDialogRequest& request, bool signedIn, std::shared_ptr<WifiScanner> scanner, QWidget* parent);

    const ScanDialogModel& model() const { return *m_model; }
    QCheckBox* localRow() const { return m_local; }
    QCheckBox* cloudRow() const { return m_cloud; }
    QCheckBox* lastRow() const { return m_last; }

    // Opens the dialog over `parent` and gives its result; none when `parent` went away
    // meanwhile.
    static QCoro::Task<std::optional<ScanDialogResult>> ask(
        QPointer<QWidget> parent, ScanDialogRequest request, bool signedIn, std::shared_ptr<WifiScanner> scanner);

private:
    static QCoro::Task<> onConfirm(QPointer<ScanDialog> dialog, std::shared_ptr<ScanDialogModel> model);

    std::shared_ptr<ScanDialogModel> m_model;
    QCheckBox* m_local;
    QCheckBox* m_cloud = nullptr;
    QCheckBox* m_last;
};
