/*
 * Builds the firmware page and keeps it in step with an OtaController, which holds the selection,
 * the status and the update flow. The constructor lays out the widgets once; after that render()
 * rewrites texts, colours and enabled states from the controller whenever it, the style or the
 * language changes. User input goes the other way: the picker and the two confirm dialogs call the
 * controller back, each through a QPointer because they may be answered after the page is gone.
 * Notices from the controller become toasts.
 */
#include "ui/device_settings/ota_update_page.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/settings_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Both cards share this object name, which the "#otaCard" style rule relies on for its background
// and rounded corners.
QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("otaCard"));
    frame->setAutoFillBackground(true);
    return frame;
}

} // namespace

// The controller starts as null because its links are gathered from the scope in the body. Labels
// and other widgets made without a parent get one when a layout that belongs to a widget takes
// them in.
OtaUpdatePage::OtaUpdatePage(DeviceScope scope, std::chrono::milliseconds resetPause, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_controller(nullptr)
    , m_stack(new QStackedWidget(this))
    , m_version(new QLabel())
    , m_heading(new QLabel())
    , m_field(new QWidget())
    , m_fieldText(new QLabel(m_field))
    , m_fieldArrow(new QLabel(m_field))
    , m_start(new KitButton(KitButton::Kind::primary))
    , m_unavailable(new QLabel())
    , m_status(new QLabel())
    , m_bar(new QProgressBar())
    , m_percent(new QLabel())
    , m_hint(new QLabel())
{
    setObjectName(QStringLiteral("otaUpdatePage"));
    // Without a holder or attributes the version and the name start empty; render() then shows "-"
    // and title() the plain title.
    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    OtaController::Links links;
    links.api = &m_scope.settings().apiClient();
    links.platform = m_scope.settings().platform();
    links.deviceId = m_scope.deviceId();
    links.currentFwVersion = attributes ? attributes->currentFwVersion : QString();
    links.deviceName = attributes ? attributes->deviceName : QString();
    links.pageOpenMs = m_scope.settings().nowMs();
    links.resetPause = resetPause;
    m_controller = new OtaController(links, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    auto* loading = new QProgressBar();
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar instead of a share.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setFixedWidth(140);
    auto* loadingPage = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->addWidget(loading, 0, Qt::AlignCenter);
    // The waiting page has to be added first: render() picks the stack's pages by number, 0 for
    // loading and 1 for the content.
    m_stack->addWidget(loadingPage);

    auto* scroll = kitScrollArea(nullptr);
    auto* content = new QWidget();
    auto* centre = new QHBoxLayout(content);
    auto* body = new QWidget(content);
    // On a wide window the column stops growing at 760 and the layout centres it in the space
    // left.
    body->setMaximumWidth(760);
    centre->addWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    QFrame* versionCard = card(body);
    auto* versionColumn = new QVBoxLayout(versionCard);
    versionColumn->setContentsMargins(16, 14, 16, 14);
    m_version->setObjectName(QStringLiteral("otaCurrentVersion"));
    m_version->setWordWrap(true);
    versionColumn->addWidget(m_version);
    column->addWidget(versionCard);

    QFrame* updateCard = card(body);
    auto* updateColumn = new QVBoxLayout(updateCard);
    updateColumn->setContentsMargins(16, 14, 16, 14);
    updateColumn->setSpacing(10);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    updateColumn->addWidget(m_heading);
    m_field->setObjectName(QStringLiteral("otaFirmwareField"));
    m_field->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so eventFilter() watches for the mouse release. The
    // labels inside do not swallow it, as a QLabel with plain text passes mouse events on to its
    // parent.
    m_field->installEventFilter(this);
    auto* fieldLine = new QHBoxLayout(m_field);
    fieldLine->setContentsMargins(10, 8, 10, 8);
    // The stretch gives the text all spare width and keeps the arrow at the right edge.
    fieldLine->addWidget(m_fieldText, 1);
    fieldLine->addWidget(m_fieldArrow);
    updateColumn->addWidget(m_field);
    m_start->setObjectName(QStringLiteral("otaStartButton"));
    updateColumn->addWidget(m_start);
    m_unavailable->setObjectName(QStringLiteral("otaUnavailable"));
    m_unavailable->setWordWrap(true);
    updateColumn->addWidget(m_unavailable);
    m_status->setObjectName(QStringLiteral("otaStatus"));
    m_status->setWordWrap(true);
    updateColumn->addWidget(m_status);
    m_bar->setObjectName(QStringLiteral("otaProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_percent->setObjectName(QStringLiteral("otaProgressText"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text is reserved, so the bar keeps its length while the number grows
    // from "5%" to "100%".
    m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    auto* barRow = new QHBoxLayout();
    barRow->setSpacing(8);
    barRow->addWidget(m_bar, 1, Qt::AlignVCenter);
    barRow->addWidget(m_percent);
    updateColumn->addLayout(barRow);
    m_hint->setWordWrap(true);
    updateColumn->addWidget(m_hint);
    column->addWidget(updateCard);
    // Takes up the spare height, so the cards stay at the top at their natural size.
    column->addStretch(1);
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    connect(m_start, &QPushButton::clicked, this, [this] { confirmUpdate(); });
    connect(m_controller, &OtaController::changed, this, [this] { render(); });
    connect(m_controller, &OtaController::notice, this, &OtaUpdatePage::onNotice);
    connect(m_controller, &OtaController::restartPrompt, this, [this] { askRestart(); });
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        // The rules name their widgets, so the two object names must match those set in card() and
        // on m_field. %1 is the surface colour, %2 the divider colour.
        setStyleSheet(QStringLiteral("#otaCard{background:%1;border-radius:10px;}"
                                     "#otaFirmwareField{border:1px solid %2;border-radius:6px;}")
                          .arg(s.surface.name(), s.divider.name()));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, s.background);
        setPalette(pal);
        setAutoFillBackground(true);
        // Starting from the label's own palette changes just the text colour and keeps the other
        // roles.
        QPalette errorPal = m_unavailable->palette();
        errorPal.setColor(QPalette::WindowText, s.danger);
        m_unavailable->setPalette(errorPal);
        QPalette hintPal = m_hint->palette();
        hintPal.setColor(QPalette::WindowText, s.secondaryText);
        m_hint->setPalette(hintPal);
        // The colour is part of the drawn pixmap, so a new style needs a new pixmap.
        m_fieldArrow->setPixmap(settingsIcon(SettingsIcon::chevronDown, s.secondaryText, 18).pixmap(18, 18));
        // The field's text colour depends on both the style and the selection, so it is set in
        // render() and has to be refreshed here.
        render();
    });
    // The page's translated labels are set in render() and not while building, so one call is
    // enough to follow a language change.
    AppLocalizer::bind(this, [this] { render(); });
    render();
    // Started last: the slots are connected and the widgets filled, so a signal sent straight from
    // start() is not lost.
    m_controller->start();
}

QString OtaUpdatePage::title() const
{
    // A name of white space alone counts as no name and gives the plain title.
    const QString name = m_controller->deviceName().trimmed();
    return name.isEmpty() ? AppL10n::current().otaTitle() : AppL10n::current().otaTitleWithName(name);
}

// Turns the controller's raw state into a text by way of ota::firmwareState(). The switch has no
// default: `none` leaves it by break and gets the text after it. A new state needs its own case
// here, or it will read as none.
QString OtaUpdatePage::stateLabel() const
{
    const AppL10n& t = AppL10n::current();
    switch (ota::firmwareState(m_controller->status().state())) {
    case ota::FirmwareState::queued:
        return t.otaQueued();
    case ota::FirmwareState::initiated:
        return t.otaInitiated();
    case ota::FirmwareState::downloading:
        return t.otaDownloading();
    case ota::FirmwareState::downloaded:
        return t.otaDownloaded();
    case ota::FirmwareState::verified:
        return t.otaVerified();
    case ota::FirmwareState::updating:
        return t.otaUpdating();
    case ota::FirmwareState::updated:
        return t.otaUpdated();
    case ota::FirmwareState::failed:
        return t.otaFailed();
    case ota::FirmwareState::none:
        break;
    }
    return t.otaNone();
}

// Sets everything from the controller and keeps nothing from the last run, so it may be called at
// any time and as often as needed.
void OtaUpdatePage::render()
{
    const AppL10n& t = AppL10n::current();
    const OtaController& c = *m_controller;
    m_stack->setCurrentIndex(c.loading() ? 0 : 1);
    const QString version = c.currentFwVersion().isEmpty() ? QStringLiteral("-") : c.currentFwVersion();
    m_version->setText(t.otaCurrentVersion(version));
    m_heading->setText(t.otaUpdateVersion());
    // A selection counts only with both an id and a label. Otherwise the field shows the prompt in
    // the secondary colour, like a placeholder; confirmUpdate() applies the same test.
    const bool chosen = c.selectedId().has_value() && !c.selectedLabel().isEmpty();
    m_fieldText->setText(chosen ? c.selectedLabel() : t.otaSelectFirmware());
    QPalette fieldPal = m_fieldText->palette();
    fieldPal.setColor(QPalette::WindowText, chosen ? KitResources::style().text : KitResources::style().secondaryText);
    m_fieldText->setPalette(fieldPal);
    m_field->setEnabled(c.otaAvailable());
    m_start->setText(t.otaStartUpdate());
    // The button does not wait for a selection: a click without one is answered by confirmUpdate()
    // with a toast.
    m_start->setEnabled(c.otaAvailable() && !c.updating());
    m_unavailable->setVisible(!c.otaAvailable());
    // Two reasons are told apart: with a cloud device id the user is asked to log in, without one
    // the line says that the id is absent. The text is set even while the line is hidden.
    m_unavailable->setText(c.cloudDeviceId() ? t.otaLogIn() : t.otaNoCloudId());
    QString status = t.otaUpdateStatus(stateLabel());
    // The progress text is added only while downloading; the bar and its number below follow the
    // status in every state.
    if (ota::firmwareState(c.status().state()) == ota::FirmwareState::downloading) {
        status += t.otaDownloadProgress(c.status().progress());
    }
    m_status->setText(status);
    m_bar->setValue(c.status().percent());
    m_percent->setText(QString::number(c.status().percent()) + QLatin1Char('%'));
    m_hint->setText(t.otaRestartHint());
}

bool OtaUpdatePage::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling of the release on the field; all other events go on to the
    // base class.
    if (watched == m_field && event->type() == QEvent::MouseButtonRelease) {
        showFirmwarePicker();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OtaUpdatePage::showFirmwarePicker()
{
    // The disabled field alone does not stop a click: Qt runs event filters before a disabled
    // widget drops its mouse events. The method is public as well, so it checks for itself.
    if (!m_controller->otaAvailable()) {
        return;
    }
    // With nothing to offer, a toast explains why no picker opens.
    if (m_controller->options().isEmpty()) {
        KitToast::show(this, AppL10n::current().otaNoFirmware());
        return;
    }
    QStringList labels;
    // The labels keep the order of options(), because the picker answers with a row number that
    // goes straight to choose(): picking the third label calls choose(2).
    for (const ota::FirmwareOption& option : m_controller->options()) {
        labels << option.label();
    }
    QPointer<OtaController> controller = m_controller;
    KitOptionPicker::pick(
        this, AppL10n::current().otaSelectFirmwareVersion(), labels, m_controller->pickerRow(), [controller](int row) {
            if (controller) {
                controller->choose(row);
            }
        });
}

// Returns the open dialog, or null when no firmware is chosen and only a toast was shown. The
// update itself starts later, from the dialog's answer.
KitDialog* OtaUpdatePage::confirmUpdate()
{
    const AppL10n& t = AppL10n::current();
    if (!m_controller->selectedId() || m_controller->selectedLabel().isEmpty()) {
        KitToast::show(this, t.otaSelectFirmware());
        return nullptr;
    }
    QString text = t.otaConfirmUpdate(m_controller->selectedLabel());
    // An older firmware is still allowed; the question only gains a second paragraph with a
    // warning that names the current version.
    if (m_controller->selectedIsDowngrade()) {
        text += QStringLiteral("\n\n") + t.otaDowngradeWarning(m_controller->currentFwVersion());
    }
    QPointer<OtaController> controller = m_controller;
    return KitDialog::confirm(this, t.otaImportant(), text, [controller](bool yes) {
        if (yes && controller) {
            controller->startUpdate();
        }
    });
}

void OtaUpdatePage::askRestart()
{
    const AppL10n& t = AppL10n::current();
    QPointer<OtaController> controller = m_controller;
    // Sends the restart only on yes; any other answer leaves the device as it is.
    KitDialog* dialog = KitDialog::confirm(this, t.otaPrompt(), t.otaRestartNow(), [controller](bool yes) {
        if (yes && controller) {
            controller->sendRestart();
        }
    });
    dialog->setObjectName(QStringLiteral("otaRestartPrompt"));
}

// `notice` picks the text and `kind` only the look of the toast. `detail` goes into the texts that
// take it and is ignored by the rest, such as `reconnected` or `starting`.
void OtaUpdatePage::onNotice(OtaController::Notice notice, OtaController::NoticeKind kind, const QString& detail)
{
    const AppL10n& t = AppL10n::current();
    QString text;
    switch (notice) {
    case OtaController::Notice::loadFailed:
        text = t.otaLoadFailed(detail);
        break;
    case OtaController::Notice::listFailed:
        text = t.otaListFailed(detail);
        break;
    case OtaController::Notice::subscribeFailed:
        text = t.otaSubscribeFailed(detail);
        break;
    case OtaController::Notice::subscriptionFailed:
        text = t.otaSubscriptionFailed(detail);
        break;
    case OtaController::Notice::reconnected:
        text = t.otaReconnected();
        break;
    case OtaController::Notice::resetting:
        text = t.otaResetting();
        break;
    case OtaController::Notice::readDeviceFailed:
        text = t.otaReadDeviceFailed();
        break;
    case OtaController::Notice::starting:
        text = t.otaStarting();
        break;
    case OtaController::Notice::startFailed:
        text = t.otaStartFailed(detail);
        break;
    case OtaController::Notice::restartSent:
        // A detail replaces the standard text here instead of being put into it.
        text = detail.isEmpty() ? t.otaRestartSent() : detail;
        break;
    case OtaController::Notice::sendFailed:
        text = t.otaSendFailed();
        break;
    case OtaController::Notice::sendFailedError:
        text = t.otaSendFailedError(detail);
        break;
    }
    // Whatever is neither success nor failure is shown as plain information.
    const KitToast::Kind toastKind = kind == OtaController::NoticeKind::success ? KitToast::Kind::success
        : kind == OtaController::NoticeKind::failure                            ? KitToast::Kind::failure
                                                                                : KitToast::Kind::info;
    KitToast::show(this, text, toastKind);
}

QWidget* createOtaUpdateSubPage(const DeviceScope& scope)
{
    auto* body = new OtaUpdatePage(scope);
    // The title function is handed on and may be called when the body no longer exists; it then
    // falls back to the title without a device name. While the body lives, each call asks it anew,
    // so a changed name or language shows up.
    QPointer<OtaUpdatePage> guard(body);
    return createDeviceSubPage(
        scope, [guard] { return guard ? guard->title() : AppL10n::current().otaTitle(); }, body);
}
