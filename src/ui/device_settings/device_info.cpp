/*
 * Builds seven rows of label and value from the device's attribute set and hangs the three action
 * buttons on the name and id rows. The constructor lays out the rows once; after that render()
 * only rewrites their texts, on a change of the attribute holder or through the localizer binding.
 * The actions read the attributes anew when they run, not the texts on screen. A rename goes from
 * openRename() through rename() to the device, and the new name comes back to the rows by a reload
 * of the holder.
 */
#include "ui/device_settings/device_info.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/device_error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "kit/qr_code_view.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/settings_icons.h"
#include "ui/device_settings/settings_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The full-width colon between label and value, the same in all languages.
const QString kColon = QStringLiteral("：");

QToolButton* actionIcon(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

DeviceInfo::DeviceInfo(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_edit(actionIcon(this, "renameButton"))
    , m_qr(actionIcon(this, "qrButton"))
    , m_copy(actionIcon(this, "copyButton"))
{
    setObjectName(QStringLiteral("deviceInfo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(0);
    // The row order made here is the contract with render(), whose arrays are indexed the same
    // way: index 3 is the device name and gets the rename button, index 4 is the device id and
    // gets the QR and copy buttons. A row that is moved or added must change in both places, along
    // with the count of 7.
    for (int i = 0; i < 7; ++i) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(4);
        auto* text = new QLabel(row);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        if (i == 3) {
            // The buttons were created as children of the whole view; adding them to a row's
            // layout makes that row their parent.
            line->addWidget(m_edit);
        } else if (i == 4) {
            line->addWidget(m_qr);
            line->addWidget(m_copy);
        }
        m_rows << text;
        // Dividers go between rows only, so seven rows get six of them.
        if (i > 0) {
            column->addWidget(new KitDivider(Qt::Horizontal, this));
        }
        column->addWidget(row);
    }
    connect(m_edit, &QToolButton::clicked, this, [this] { openRename(); });
    connect(m_qr, &QToolButton::clicked, this, [this] { showQrCode(); });
    connect(m_copy, &QToolButton::clicked, this, [this] { copyDeviceId(); });
    // A scope may come without an attribute holder; the rows then show no device values.
    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { render(); });
    }
    // The icons are made in the primary colour of the moment, so they have to be made again when
    // the style changes.
    KitResources::followStyle(this, [this] {
        const QColor c = KitResources::style().primary;
        m_edit->setIcon(settingsIcon(SettingsIcon::edit, c));
        m_qr->setIcon(settingsIcon(SettingsIcon::qrCode, c));
        m_copy->setIcon(settingsIcon(SettingsIcon::copy, c));
    });
    AppLocalizer::bind(this, [this] { render(); });
}

// Gives nothing both when there is no holder and when the holder has no attributes yet, so callers
// need a single check.
std::optional<WyDeviceAttribute> DeviceInfo::attributes() const
{
    return m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
}

void DeviceInfo::render()
{
    const AppL10n& t = AppL10n::current();
    const std::optional<WyDeviceAttribute> a = attributes();
    const QString id = deviceIdOf(a);
    // Without attributes the values are empty and only the labels remain, except for the id, which
    // shows "-". That dash is display text only: copying and the QR code ask deviceIdOf() again
    // and refuse an empty id.
    const QString values[7] = {a ? a->wyMCUFirmwareV : QString(), a ? a->currentFwVersion : QString(),
        a ? a->model : QString(), a ? a->deviceName : QString(), id.isEmpty() ? QStringLiteral("-") : id,
        a ? a->sim : QString(), a ? a->signalQuality : QString()};
    const QString labels[7] = {t.infoMcuFirmwareVersion(), t.infoFirmwareVersion(), t.infoDeviceModel(),
        t.infoDeviceName(), t.infoDeviceId(), t.infoSimCard(), t.info4gSignal()};
    for (int i = 0; i < 7; ++i) {
        m_rows[i]->setText(labels[i] + kColon + values[i]);
    }
}

QStringList DeviceInfo::rowTexts() const
{
    QStringList out;
    for (const QLabel* row : m_rows) {
        out << row->text();
    }
    return out;
}

KitDialog* DeviceInfo::openRename()
{
    const AppL10n& t = AppL10n::current();
    const std::optional<WyDeviceAttribute> a = attributes();
    // The dialog's callback can run after this view is gone, so it holds a guarded pointer instead
    // of `this`.
    QPointer<DeviceInfo> self(this);
    return openInputDialog(this, t.infoEditDeviceName(), t.infoEnterDeviceName(), a ? a->deviceName : QString(),
        [self](KitDialog* dialog, QString text) {
            if (!self) {
                return;
            }
            QPointer<KitDialog> guarded(dialog);
            // The lambda is a coroutine and captures nothing: dialog and task come in as
            // parameters, which live in the coroutine's own frame. Captures would be lost once the
            // callback has returned while the rename still waits for the device.
            auto done = [](QPointer<KitDialog> dialog, QCoro::Task<bool> step) -> QCoro::Task<> {
                const bool close = co_await std::move(step);
                if (close && dialog) {
                    dialog->accept();
                }
            };
            // The view's call scope must be current while rename() starts, because that is when
            // its device call is made. The task returned by done() is dropped; a QCoro task starts
            // at once and runs on without its owner.
            const CallScope::Enter inView(self->m_calls);
            done(guarded, self->rename(text));
        });
}

QCoro::Task<bool> DeviceInfo::rename(QString typed)
{
    QPointer<DeviceInfo> self(this);
    const std::optional<WyDeviceAttribute> a = attributes();
    // What is sent is the name from the step, not the raw typed text. An unchanged name answers
    // true without a call, so the dialog just closes.
    const RenameStep step = renameStep(typed, a ? a->deviceName : QString());
    if (step.kind == RenameStep::Kind::empty) {
        KitToast::show(this, AppL10n::current().infoDeviceNameEmpty());
        co_return false;
    }
    if (step.kind == RenameStep::Kind::unchanged) {
        co_return true;
    }
    // Copied before the wait, since m_scope goes away with the view. Past the co_await no member
    // may be touched without checking `self` first.
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    try {
        QCoro::Task<DeviceHttpResponse> call = m_scope.settings().apiClient().setDeviceName(step.name);
        co_await std::move(call);
    } catch (...) {
        const QString text
            = AppL10n::current().infoRenameFailed() + QLatin1Char(':') + deviceErrorText(std::current_exception());
        debugLog(text);
        if (self) {
            KitToast::show(this, text, KitToast::Kind::failure);
        }
        co_return false;
    }
    // The reload does not depend on the view: the device has taken the name, so the holder is
    // refreshed even if the view has closed meanwhile.
    if (holder) {
        holder->loadDeviceAttributes();
    }
    if (self) {
        KitToast::show(window(), AppL10n::current().infoRenameSuccessful(), KitToast::Kind::success, 3000);
    }
    co_return true;
}

void DeviceInfo::showQrCode()
{
    const QString id = deviceIdOf(attributes());
    if (id.isEmpty()) {
        KitToast::show(this, AppL10n::current().infoDeviceIdEmpty());
        return;
    }
    auto* dialog = new KitDialog(AppL10n::current().infoDeviceId(), this);
    dialog->setObjectName(QStringLiteral("deviceIdQrDialog"));
    // No one keeps a pointer to this dialog and open() returns at once, so the dialog has to
    // delete itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(dialog);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* qr = new QrCodeView(body);
    qr->setText(id);
    qr->setFixedSize(220, 220);
    column->addWidget(qr, 0, Qt::AlignHCenter);
    auto* text = new QLabel(id, body);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    dialog->setBody(body);
    dialog->addButton(
        static_cast<int>(KitButton::Kind::primary), AppL10n::current().close(), [dialog] { dialog->accept(); });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void DeviceInfo::copyDeviceId()
{
    const QString id = deviceIdOf(attributes());
    if (id.isEmpty()) {
        KitToast::show(this, AppL10n::current().infoDeviceIdEmpty());
        return;
    }
    QApplication::clipboard()->setText(id);
    KitToast::show(this, AppL10n::current().infoCopied(), KitToast::Kind::success);
}
