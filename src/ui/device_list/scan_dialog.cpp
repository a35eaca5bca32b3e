/*
 * Builds the scan dialog around a ScanDialogModel and runs its two flows. The check boxes write
 * each toggle into the model, and onConfirm() lets the model decide whether the dialog closes or a
 * toast says why not. ask() opens the dialog, waits for its end and reads the answer from the
 * model. Widgets can go away during a wait, so both coroutines hold them by QPointer and check
 * again afterwards.
 */
#include "ui/device_list/scan_dialog.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/detached.h"
#include "discovery/wifi_scanner.h"
#include "kit/dialog_finished.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "ui/device_list/wifi_permission_notice.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

// Takes the scanner by value, so the frame keeps it alive during the wait. No scanner counts as a
// refusal, which leads on to the notice.
QCoro::Task<bool> canScanWithoutAsking(std::shared_ptr<WifiScanner> scanner)
{
    if (!scanner) {
        co_return false;
    }
    QCoro::Task<CanStartScan> asking = scanner->canStartScan(false);
    co_return co_await std::move(asking) == CanStartScan::yes;
}

} // namespace

ScanDialog::ScanDialog(
    const ScanDialogRequest& request, bool signedIn, std::shared_ptr<WifiScanner> scanner, QWidget* parent)
    : KitDialog(AppL10n::current().startScan(), parent)
{
    // The model keeps the callbacks below and can outlive the dialog, so they hold a QPointer
    // instead of this.
    QPointer<ScanDialog> self(this);
    ScanDialogModel::Deps deps;
    // Calls a coroutine with the scanner as its parameter instead of being one: captures live in
    // the lambda object, not in the coroutine frame.
    deps.canScanWithoutAsking = [scanner] { return canScanWithoutAsking(scanner); };
    deps.requestWithNotice
        = [self, scanner] { return WifiPermissionNotice::request(self ? self->parentWidget() : nullptr, scanner); };
    m_model = std::make_shared<ScanDialogModel>(request, signedIn, std::move(deps));

    auto* rows = new QWidget(this);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_local = new QCheckBox(rows);
    m_local->setChecked(m_model->localNetwork);
    column->addWidget(m_local);
    connect(m_local, &QCheckBox::toggled, this, [this](bool on) { m_model->localNetwork = on; });
    // Without this row the request's cloud flag stays in the model and reaches the result
    // unchanged.
    if (m_model->showsCloudRow()) {
        m_cloud = new QCheckBox(rows);
        m_cloud->setChecked(m_model->cloudPlatform);
        column->addWidget(m_cloud);
        connect(m_cloud, &QCheckBox::toggled, this, [this](bool on) { m_model->cloudPlatform = on; });
    }
    m_last = new QCheckBox(request.lastCheckboxLabel, rows);
    m_last->setChecked(m_model->lastCheckbox);
    column->addWidget(m_last);
    connect(m_last, &QCheckBox::toggled, this, [this](bool on) { m_model->lastCheckbox = on; });
    setBody(rows);
    addCancelConfirm([this] { runInBackground(onConfirm(this, m_model), QStringLiteral("The scan dialog failed")); });
    // The last check box is left out, as its text comes from the request.
    AppLocalizer::bind(this, [this] {
        m_local->setText(AppL10n::current().localDiscovery());
        if (m_cloud) {
            m_cloud->setText(AppL10n::current().cloudDiscovery());
        }
    });
}

// Static, with its own share of the model: the dialog can be deleted while the permission notice
// is still open, and the suspended confirm() goes on using the model.
QCoro::Task<> ScanDialog::onConfirm(QPointer<ScanDialog> dialog, std::shared_ptr<ScanDialogModel> model)
{
    if (!dialog || model->isConfirming()) {
        co_return;
    }
    QCoro::Task<ScanDialogModel::ConfirmOutcome> confirming = model->confirm();
    const ScanDialogModel::ConfirmOutcome outcome = co_await std::move(confirming);
    if (!dialog) {
        co_return;
    }
    QWidget* anchor = dialog->parentWidget() ? dialog->parentWidget() : dialog.data();
    switch (outcome) {
    case ScanDialogModel::ConfirmOutcome::noSourceSelected:
        KitToast::show(anchor, AppL10n::current().selectAtLeastOneScanMethod());
        break;
    case ScanDialogModel::ConfirmOutcome::cannotScanHotspots:
        KitToast::show(anchor, AppL10n::current().cannotScanHotspots());
        break;
    case ScanDialogModel::ConfirmOutcome::close:
        // This ends the wait in ask() with Accepted; the other outcomes leave the dialog open for
        // another try.
        dialog->accept();
        break;
    }
}

QCoro::Task<std::optional<ScanDialogResult>> ScanDialog::ask(
    QPointer<QWidget> parent, ScanDialogRequest request, bool signedIn, std::shared_ptr<WifiScanner> scanner)
{
    if (!parent) {
        co_return std::nullopt;
    }
    auto* dialog = new ScanDialog(request, signedIn, std::move(scanner), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Taken before the wait, because WA_DeleteOnClose can destroy the dialog before its flags are
    // read below.
    std::shared_ptr<ScanDialogModel> model = dialog->m_model;
    dialog->open();
    QCoro::Task<std::optional<int>> closing = dialogFinished(dialog);
    const std::optional<int> result = co_await std::move(closing);
    // Cancel is not this case: it has a result code and returns the flags with confirmed set to
    // false.
    if (!parent || !result) {
        co_return std::nullopt;
    }
    co_return model->result(*result == QDialog::Accepted);
}
