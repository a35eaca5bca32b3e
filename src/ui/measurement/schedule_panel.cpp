/*
 * Builds the timed-measurement panel as a two-page stack, a waiting page and a form, and keeps it
 * in step with a ScheduleController. Clicks go down to the controller through save(), askClear()
 * or a direct stop. Its signals come back up: changed runs render(), applied refills the cards and
 * notice becomes a toast. render() works out what the form shows from the controller's state each
 * time, so a new control that depends on that state belongs there. The function at the end puts
 * the panel in a popup of its own.
 */
#include "ui/measurement/schedule_panel.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_busy_circle.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "kit/popup_wrap.h"
#include "platform/tb_client_service.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/measurement_icons.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/schedule_cards.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The box starts hidden and empty. The constructor's language and style callbacks give it text and
// colours, and render() decides when it shows.
QLabel* warningBox(QWidget* parent, const QString& name)
{
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setWordWrap(true);
    box->setVisible(false);
    return box;
}

QPushButton* link(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The controller is built from m_scope, not from the parameter, which has already been moved from
// by then; m_scope must therefore stay declared before m_controller. The clock link holds its own
// copy of the config and gives 0 when there is none. Members that start as nullptr need the form
// widget as parent and are created in the body.
MeasurementSchedulePanel::MeasurementSchedulePanel(DeviceScope scope, QString model, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_controller(new ScheduleController(std::move(model),
          ScheduleController::Links {&m_scope.settings().apiClient(), m_scope.settings().platform(),
              [config = m_scope.config] { return config ? config->nowMs() : 0; }},
          this))
    , m_stack(new QStackedWidget(this))
    , m_loadingText(new QLabel())
    , m_cards(nullptr)
    , m_dot(new QLabel())
    , m_statusText(new QLabel())
    , m_nextStart(new QLabel())
    , m_resume(nullptr)
    , m_pausedWarning(nullptr)
    , m_clockWarning(nullptr)
    , m_save(nullptr)
    , m_stop(nullptr)
    , m_clear(nullptr)
{
    setObjectName(QStringLiteral("measurementSchedulePanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    outer->addWidget(m_stack);

    // While loading.
    auto* loading = new QWidget();
    loading->setFixedHeight(220);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new KitBusyCircle(36, loading), 0, Qt::AlignHCenter);
    m_loadingText->setParent(loading);
    loadingColumn->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    // The order of adding fixes the page numbers: the waiting page becomes index 0 and the form
    // index 1. render() and showsLoading() rely on these numbers.
    m_stack->addWidget(loading);

    // The form.
    auto* form = new QWidget();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_cards = new ScheduleCards(*m_controller, form);
    column->addWidget(m_cards);

    auto* strip = new QWidget(form);
    strip->setObjectName(QStringLiteral("statusStrip"));
    // The parts wrap onto a second line when the panel is narrow.
    auto* stripLine = new FlowLayout(strip, 8, 4);
    stripLine->setContentsMargins(4, 0, 4, 0);
    m_dot->setParent(strip);
    // Eight pixels square with the 4 pixel corner radius set in render() gives a full circle.
    m_dot->setFixedSize(8, 8);
    auto* glow = new QGraphicsDropShadowEffect(m_dot);
    glow->setBlurRadius(8);
    glow->setOffset(0, 0);
    // The dot takes ownership of the effect. render() casts it back to QGraphicsDropShadowEffect
    // without a check, so another kind of effect here needs a change there too.
    m_dot->setGraphicsEffect(glow);
    m_statusText->setParent(strip);
    m_statusText->setObjectName(QStringLiteral("scheduleStatus"));
    m_nextStart->setParent(strip);
    m_nextStart->setObjectName(QStringLiteral("nextStart"));
    m_resume = link(strip, QStringLiteral("resumeSchedule"));
    // Dot and status text share one widget, so the flow layout moves them as a unit and a line
    // break can't part them.
    auto* status = new QWidget(strip);
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    m_dot->setParent(status);
    m_statusText->setParent(status);
    statusLine->addWidget(m_dot);
    statusLine->addWidget(m_statusText);
    stripLine->addWidget(status);
    stripLine->addWidget(m_nextStart);
    stripLine->addWidget(m_resume);
    column->addWidget(strip);
    m_pausedWarning = warningBox(form, QStringLiteral("pausedWarning"));
    m_clockWarning = warningBox(form, QStringLiteral("clockWarning"));
    column->addWidget(m_pausedWarning);
    column->addWidget(m_clockWarning);

    m_save = new KitButton(KitButton::Kind::primary, QString(), form);
    m_save->setObjectName(QStringLiteral("saveSchedule"));
    m_save->setMinimumHeight(42);
    m_stop = new KitButton(KitButton::Kind::danger, QString(), form);
    m_stop->setObjectName(QStringLiteral("stopSchedule"));
    m_stop->setMinimumHeight(42);
    m_clear = link(form, QStringLiteral("clearSchedule"));
    column->addWidget(m_save);
    column->addWidget(m_stop);
    column->addWidget(m_clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_stack->addWidget(form);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Resuming goes the same way as saving: the shown fields must be valid and the schedule is
    // sent again.
    connect(m_resume, &QPushButton::clicked, this, [this] { save(); });
    // Stopping skips the field check, so invalid text in the form can't hold it up.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_controller->stopMeasurement(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { askClear(); });
    connect(m_controller, &ScheduleController::changed, this, [this] { render(); });
    connect(m_controller, &ScheduleController::applied, m_cards, &ScheduleCards::takeEditor);
    connect(m_controller, &ScheduleController::notice, this, [this](ScheduleNotice n) { onNotice(n); });
    // Signing in or out changes nothing shown until the next load; a language or theme
    // change redraws.
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_loadingText->setText(t.scheduleLoading());
        m_resume->setText(t.resumeSchedule());
        m_pausedWarning->setText(t.schedulePausedWarning());
        m_clockWarning->setText(t.timeNotSyncedWarning());
        m_save->setText(t.scheduleSave());
        m_stop->setText(t.stopMeasurementButton());
        m_clear->setText(t.clearScheduleConfig());
        // The status line and the next start are composed in render() from phase and language, so
        // setting the fixed texts above is not enough.
        render();
    });
    KitResources::followStyle(this, [this] {
        const KitStyle& s = KitResources::style();
        // The icons are made in a given colour and don't follow the theme by themselves, so they
        // are made anew here.
        m_save->setIcon(measureIcon(MeasureIcon::save, s.surface));
        m_stop->setIcon(measureIcon(MeasureIcon::stop, s.surface));
        const QString warning
            = QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:6px;"
                             "padding:8px;}")
                  .arg(s.text.name(), kitCssColor(shadeOf(s.warning, 0.10)), kitCssColor(shadeOf(s.warning, 0.35)));
        m_pausedWarning->setStyleSheet(warning);
        m_clockWarning->setStyleSheet(warning);
        m_resume->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;}").arg(s.brand.name()));
        m_clear->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;}").arg(s.secondaryText.name()));
        // The dot and its glow take their colours from the style inside render().
        render();
    });
    // Loading starts last, when the signals are connected and the widgets exist, so even a signal
    // sent during this call finds its handler.
    m_controller->loadSchedule();
}

// Reads the page on screen, not the controller, so the answer is what the last render() showed.
bool MeasurementSchedulePanel::showsLoading() const
{
    return m_stack->currentIndex() == 0;
}

void MeasurementSchedulePanel::save()
{
    // The buttons are disabled while busy, but save() is public and can be called without a click,
    // so it checks for itself.
    if (m_controller->busy() || m_controller->loading()) {
        return;
    }
    if (!m_cards->validateShown()) {
        return; // the fields show their messages
    }
    m_controller->saveSchedule();
}

void MeasurementSchedulePanel::askClear()
{
    if (m_controller->busy() || m_controller->loading()) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    // The answer arrives after this method has returned. The panel, and the controller it owns,
    // may be gone by then, so the callback holds a guarded pointer and not `this`.
    QPointer<ScheduleController> controller = m_controller;
    KitDialog* dialog = KitDialog::confirm(this, t.clearScheduleTitle(), t.clearScheduleText(), [controller](bool yes) {
        if (yes && controller) {
            controller->clearSchedule();
        }
    });
    dialog->setObjectName(QStringLiteral("clearScheduleDialog"));
    dialog->confirmButton()->setKind(KitButton::Kind::danger);
}

// The switch has no default case, which lets the compiler warn when a new ScheduleNotice value has
// no toast yet.
void MeasurementSchedulePanel::onNotice(ScheduleNotice notice)
{
    const AppL10n& t = AppL10n::current();
    switch (notice) {
    case ScheduleNotice::successful:
        KitToast::show(this, t.measureSuccessful(), KitToast::Kind::success);
        return;
    case ScheduleNotice::failed:
        KitToast::show(this, t.measureFailed(), KitToast::Kind::failure);
        return;
    case ScheduleNotice::keptOnCloud:
        KitToast::show(this, t.scheduleKeptOnCloud(), KitToast::Kind::info, 3500);
        return;
    case ScheduleNotice::loadFailedDefaults:
        KitToast::show(this, t.scheduleLoadFailedShowDefaults());
        return;
    case ScheduleNotice::addTimeWindow:
        KitToast::show(this, t.addAtLeastOneWindow());
        return;
    case ScheduleNotice::addFixedTime:
        KitToast::show(this, t.addAtLeastOneFixedTime());
        return;
    }
}

// Runs after each controller change and on language or theme changes. It sets everything from the
// current state, so calling it again without a change is harmless.
void MeasurementSchedulePanel::render()
{
    m_stack->setCurrentIndex(m_controller->loading() ? 0 : 1);
    // The form keeps its old content behind the waiting page; the render() after loading brings it
    // up to date.
    if (m_controller->loading()) {
        return;
    }
    m_cards->render();
    const AppL10n& t = AppL10n::current();
    const KitStyle& s = KitResources::style();
    const ScheduleEditor& e = m_controller->editor();
    const SchedulePhase phase = m_controller->phase();
    QString text;
    QColor dot;
    switch (phase) {
    case SchedulePhase::sleeping:
        text = t.deviceSleeping();
        dot = s.secondaryText;
        break;
    case SchedulePhase::measuring:
        // The status may be absent. The phase alone then decides, and the text falls back to
        // manual measurement.
        text = e.status && e.status->runningBySchedule ? t.statusAutomaticMeasurement() : t.statusManualMeasurement();
        dot = s.success;
        break;
    case SchedulePhase::paused:
        text = t.schedulePaused();
        dot = s.warning;
        break;
    case SchedulePhase::planned:
        text = t.schedulePlanRunning();
        dot = s.brand;
        break;
    case SchedulePhase::idle:
        text = t.scheduleNotEnabled();
        dot = shadeOf(s.secondaryText, 0.55);
        break;
    }
    m_statusText->setText(text);
    m_dot->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:4px;}").arg(dot.name()));
    static_cast<QGraphicsDropShadowEffect*>(m_dot->graphicsEffect())->setColor(dot);
    // Without a next start the label is hidden and also emptied, so no old time stays in it.
    const std::optional<QString> next
        = nextStartText(phase, m_controller->sleepTelemetry(), e.status, AppLocalizer::instance().language());
    m_nextStart->setVisible(next.has_value());
    m_nextStart->setText(next ? t.nextStart(*next) : QString());
    // Taken from the device status and not from `phase`, so the resume link and its warning don't
    // depend on the case chosen above.
    const bool paused = e.status && e.status->manualPaused;
    m_resume->setVisible(paused);
    m_pausedWarning->setVisible(paused);
    // A missing status counts as unknown, not as a wrong clock, and shows no warning.
    m_clockWarning->setVisible(e.status && !e.status->timeTrusted);
    const bool measuring = phase == SchedulePhase::measuring;
    const bool busy = m_controller->busy();
    // Save with its clear link and Stop exclude each other: while measuring only Stop is there,
    // otherwise only the other two.
    m_save->setVisible(!measuring);
    m_clear->setVisible(!measuring);
    m_stop->setVisible(measuring);
    m_save->setEnabled(!busy);
    m_stop->setEnabled(!busy);
    m_clear->setEnabled(!busy);
    m_resume->setEnabled(!busy);
    // The wake button sits in the cards, but its enabled state is set here, after
    // m_cards->render(), together with the panel's own buttons.
    m_cards->wakeButton()->setEnabled(!busy);
}

QWidget* openMeasurementSchedulePanel(QWidget* anchor, const DeviceScope& scope)
{
    // The anchor is dereferenced below to find its window, so it can't be null from here on.
    if (!anchor) {
        return nullptr;
    }
    // The model is taken once, when the panel opens.
    const std::optional<WyDeviceAttribute> attributes
        = scope.attributes ? scope.attributes->state().deviceAttribute : std::nullopt;
    // The model stays empty both when the scope has no attributes object and when that object
    // holds no device attribute yet.
    auto* panel = new MeasurementSchedulePanel(scope, attributes ? attributes->model : QString());
    auto* popup = new PopupWrap(AppL10n::current().scheduleTitle(), panel, {}, 460, anchor->window());
    popup->setObjectName(QStringLiteral("measurementSchedulePopup"));
    // Closing deletes the popup, so a caller that keeps the returned pointer should hold it in a
    // QPointer.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The title belongs to the popup, outside the panel, so the panel's own language binding
    // doesn't reach it.
    AppLocalizer::bind(popup, [popup] { popup->setTitle(AppL10n::current().scheduleTitle()); });
    popup->open();
    return popup;
}
