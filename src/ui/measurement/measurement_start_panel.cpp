/*
 * Builds the manual measurement panel, the popup that holds it and a separate stop confirmation.
 * The device attributes drive the panel: each change runs render(), which picks the visible rows
 * and the meaning of the button, and a click reads the attributes afresh before it goes to start()
 * or stop(). Both hand the work to the controller along with a callback for the outcome. m_mode
 * decides which of the two number inputs is shown and validated. The confirmation dialog runs its
 * stop by itself, without the panel's controller.
 */
#include "ui/measurement/measurement_start_panel.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/device_error_text.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "kit/popup_wrap.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/logic/measurement_stop.h"
#include "ui/measurement/measurement_icons.h"
#include "ui/measurement/measurement_widgets.h"

#include <nlohmann/json.hpp>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// One index serves the keys, both limit tables, the presets and the labels. The key is also the
// name under which onStepper() saves the value, so changing it changes what is written.
const char* const kStepperKeys[3] = {"rotationWaitTime", "cruisePointMeasureTime", "motorVelocity"};
const int kStepperMin[3] = {10, 10, 1};
const int kStepperMax[3] = {300, 300, 1000};

// Gives a copy of the current attributes, and none when the scope has no holder; callers treat
// both kinds of absence alike.
std::optional<WyDeviceAttribute> attributesOf(const DeviceScope& scope)
{
    return scope.attributes ? scope.attributes->state().deviceAttribute : std::nullopt;
}

// Takes over the label and the control by reparenting them, so they may be created without a
// parent. The label gets the spare width and wraps, while the control keeps its own.
QWidget* labelledRow(QWidget* parent, QLabel* label, QWidget* control)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    label->setParent(row);
    label->setWordWrap(true);
    control->setParent(row);
    layout->addWidget(label, 1);
    layout->addWidget(control);
    return row;
}

// A task that is already complete, for a plain function that has to return one without doing any
// work.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// Members are initialised in the order the header declares them: m_scope must stay ahead of the
// controller and the presets that read it, and the container widgets ahead of the children created
// in them.
MeasurementStartPanel::MeasurementStartPanel(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_controller(new MeasurementStartController(m_scope, this))
    , m_stepperValues(MotorSteppers::preset(attributesOf(m_scope)))
    , m_stepperRows(new QWidget(this))
    , m_modeLabel(new QLabel(this))
    , m_modeChoices(new QWidget(this))
    , m_sync(new QRadioButton(m_modeChoices))
    , m_polling(new QRadioButton(m_modeChoices))
    , m_cruiseRow(nullptr)
    , m_cruiseLabel(new QLabel())
    , m_cruiseValue(new QLabel())
    , m_inputRow(new QWidget(this))
    , m_inputLabel(new QLabel(m_inputRow))
    , m_duration(new CappedNumberInput(kMaxStartSeconds, m_inputRow))
    , m_interval(new CappedNumberInput(kMaxStartSeconds, m_inputRow))
    , m_suffix(new QLabel(m_inputRow))
    , m_error(new QLabel(m_inputRow))
    , m_action(new KitButton(KitButton::Kind::primary, QString(), this))
{
    setObjectName(QStringLiteral("measurementStartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);

    // Motor settings of the motorised models.
    auto* steppers = new QVBoxLayout(m_stepperRows);
    steppers->setContentsMargins(0, 0, 0, 0);
    steppers->setSpacing(10);
    // Read once at construction. render() does not touch the spin boxes, so later attribute
    // changes leave the numbers shown here as they are.
    const int presets[3]
        = {m_stepperValues.rotationWaitTime, m_stepperValues.cruisePointMeasureTime, m_stepperValues.motorVelocity};
    for (int i = 0; i < 3; ++i) {
        m_stepperLabels[i] = new QLabel();
        m_steppers[i] = new QSpinBox();
        m_steppers[i]->setObjectName(QString::fromLatin1(kStepperKeys[i]));
        // The range comes before the value: a new QSpinBox allows 0 to 99, so a preset of 300
        // would be cut to 99. Both come before the connection below, so presetting writes nothing
        // to the device.
        m_steppers[i]->setRange(kStepperMin[i], kStepperMax[i]);
        m_steppers[i]->setValue(presets[i]);
        // Reports a typed number once it is finished, by Enter or on leaving the box. Otherwise
        // typing 120 would also write 12 on the way.
        m_steppers[i]->setKeyboardTracking(false);
        m_steppers[i]->setMinimumWidth(110);
        wheelOnlyWithFocus(m_steppers[i]);
        connect(m_steppers[i], &QSpinBox::valueChanged, this, [this, i](int value) { onStepper(i, value); });
        steppers->addWidget(labelledRow(m_stepperRows, m_stepperLabels[i], m_steppers[i]));
    }
    column->addWidget(m_stepperRows);

    // The mode.
    column->addWidget(m_modeLabel);
    auto* choices = new QHBoxLayout(m_modeChoices);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(24);
    auto* group = new QButtonGroup(m_modeChoices);
    group->addButton(m_sync);
    group->addButton(m_polling);
    m_sync->setChecked(true);
    choices->addWidget(m_sync);
    choices->addWidget(m_polling);
    choices->addStretch(1);
    column->addWidget(m_modeChoices);
    // clicked is not emitted by setChecked(), so chooseMode() can set the buttons without being
    // called again.
    connect(m_sync, &QRadioButton::clicked, this, [this] { chooseMode(QStringLiteral("Sync")); });
    connect(m_polling, &QRadioButton::clicked, this, [this] { chooseMode(QStringLiteral("RoundRobin")); });
    m_cruiseRow = labelledRow(this, m_cruiseLabel, m_cruiseValue);
    column->addWidget(m_cruiseRow);

    // The duration or poll interval.
    auto* inputColumn = new QVBoxLayout(m_inputRow);
    inputColumn->setContentsMargins(0, 0, 0, 0);
    inputColumn->setSpacing(4);
    inputColumn->addWidget(m_inputLabel);
    auto* inputLine = new QHBoxLayout();
    inputLine->setSpacing(8);
    for (CappedNumberInput* input : {m_duration, m_interval}) {
        // Set before the connection, so the starting text does not count as an edit. It equals the
        // 10 that StartRequest falls back on.
        input->setValueText(QStringLiteral("10"));
        inputLine->addWidget(input, 1);
        connect(input, &CappedNumberInput::edited, this, [this] {
            m_interacted = true;
            validateShownInput();
        });
    }
    m_duration->setObjectName(QStringLiteral("durationInput"));
    m_interval->setObjectName(QStringLiteral("intervalInput"));
    inputLine->addWidget(m_suffix);
    inputColumn->addLayout(inputLine);
    m_error->setObjectName(QStringLiteral("inputError"));
    inputColumn->addWidget(m_error);
    column->addWidget(m_inputRow);

    m_action->setObjectName(QStringLiteral("measurementAction"));
    m_action->setMinimumWidth(180);
    column->addSpacing(6);
    column->addWidget(m_action, 0, Qt::AlignHCenter);
    // The button turns from start to stop under the pointer as soon as the device
    // measures: the second click of a double-click does not act on that new meaning.
    m_action->installEventFilter(this);
    // The meaning is worked out from the attributes at the click, not from how the button looks.
    connect(m_action, &QPushButton::clicked, this, [this] {
        const bool starts = startPanelButton(attributesOf(m_scope)) == StartPanelButton::start;
        // Reading the mark also clears it, so a later click by keyboard, which has no mouse press,
        // is not taken for a second click.
        const bool secondOfDouble = std::exchange(m_doubleClickPress, false);
        // Example: the first click starts and stores true; the device begins to measure, so the
        // second click would mean stop, false, and is dropped. If the meaning has not changed, the
        // second click acts, and start() turns it away while a start is running.
        if (secondOfDouble && m_lastClickStarted && *m_lastClickStarted != starts) {
            return;
        }
        m_lastClickStarted = starts;
        if (starts) {
            start();
        } else {
            stop();
        }
    });

    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { render(); });
    }
    // The error colour is kept in a palette and the button icon is drawn in a style colour, so
    // both have to be made again when the style changes.
    KitResources::followStyle(this, [this] {
        QPalette pal = m_error->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().danger);
        m_error->setPalette(pal);
        render();
    });
    AppLocalizer::bind(this, [this] { retranslate(); });
}

// For a double-click Qt delivers a press, a release, then a double-click event in place of the
// second press. The filter only notes which kind came last and passes the event on, so the button
// still works as usual.
bool MeasurementStartPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_action) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_doubleClickPress = false;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            m_doubleClickPress = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MeasurementStartPanel::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_stepperLabels[0]->setText(t.startPanelWaitAfterRotation());
    m_stepperLabels[1]->setText(t.measureTimePerCruisePoint());
    m_stepperLabels[2]->setText(t.startPanelMotorVelocity());
    m_modeLabel->setText(t.measurementMode());
    m_cruiseLabel->setText(t.measurementMode());
    m_cruiseValue->setText(t.modeCruise());
    m_sync->setText(t.modeSynchronous());
    m_polling->setText(t.modePolling());
    m_suffix->setText(t.secondsUnit());
    m_duration->setPlaceholderText(t.measureSecondsHint());
    m_interval->setPlaceholderText(t.measureSecondsHint());
    // Rebuilds the message in the new language, but only after an edit, so a language change does
    // not raise a message on an untouched input.
    if (m_interacted) {
        validateShownInput();
    }
    render();
}

// Derives the whole view from the attributes, m_mode and the error text, so it can be called at
// any time and in any number. A motorised model shows the motor settings and a fixed mode; other
// models show the mode choice and one input.
void MeasurementStartPanel::render()
{
    const std::optional<WyDeviceAttribute> attributes = attributesOf(m_scope);
    const bool motorised = deviceIsMotorised(attributes);
    const bool idle = deviceIsIdle(attributes);
    const AppL10n& t = AppL10n::current();

    m_stepperRows->setVisible(motorised);
    m_modeLabel->setVisible(!motorised);
    m_modeChoices->setVisible(!motorised);
    m_cruiseRow->setVisible(motorised);
    m_inputRow->setVisible(!motorised);
    m_sync->setEnabled(idle);
    m_polling->setEnabled(idle);
    // Any mode other than "Sync" is handled as polling, here and in validateShownInput().
    const bool sync = m_mode == QLatin1String("Sync");
    m_inputLabel->setText(sync ? t.measureDurationSeconds() : t.measurePollIntervalSeconds());
    m_duration->setVisible(sync);
    m_interval->setVisible(!sync);
    m_duration->setEnabled(idle);
    m_interval->setEnabled(idle);
    m_error->setVisible(!m_error->text().isEmpty());

    const KitStyle& style = KitResources::style();
    switch (startPanelButton(attributes)) {
    case StartPanelButton::start:
        m_action->setKind(KitButton::Kind::primary);
        m_action->setText(t.startMeasurementButton());
        m_action->setIcon(measureIcon(MeasureIcon::play, style.surface));
        m_action->setEnabled(true);
        break;
    // Both stop states look the same and differ only in whether the button can be pressed.
    case StartPanelButton::stopDisabled:
    case StartPanelButton::stop:
        m_action->setKind(KitButton::Kind::danger);
        m_action->setText(t.stopMeasurementButton());
        m_action->setIcon(measureIcon(MeasureIcon::stop, style.surface));
        m_action->setEnabled(startPanelButton(attributes) == StartPanelButton::stop);
        break;
    }
}

void MeasurementStartPanel::chooseMode(const QString& mode)
{
    // render() disables the choices while the device is busy, but this method is public and may be
    // called directly, so it checks for itself and puts the mark back on the mode in force.
    if (!deviceIsIdle(attributesOf(m_scope))) {
        // The choice changes only while the device is idle.
        (m_mode == QLatin1String("Sync") ? m_sync : m_polling)->setChecked(true);
        return;
    }
    m_mode = mode;
    (mode == QLatin1String("Sync") ? m_sync : m_polling)->setChecked(true);
    // A new mode starts without messages.
    m_interacted = false;
    // Cleared ahead of render(), which shows the label whenever it has text. The newly shown input
    // is not checked here; a bad value left in it is caught on the next edit or by start().
    m_error->clear();
    render();
}

// Checks just the visible input: an empty text asks for a value, and "0" gives the range message.
// The hidden input still goes into the request, where a text that does not parse counts as 10.
bool MeasurementStartPanel::validateShownInput()
{
    if (deviceIsMotorised(attributesOf(m_scope))) {
        return true; // no input is shown
    }
    const CappedNumberInput* input = m_mode == QLatin1String("Sync") ? m_duration : m_interval;
    const std::optional<SecondsInputError> error = secondsInputError(input->text());
    if (!error) {
        m_error->clear();
    } else {
        m_error->setText(*error == SecondsInputError::empty ? AppL10n::current().enterValidValue()
                                                            : AppL10n::current().valueBetween1And3600());
    }
    // Set here as well because an edit reaches this method without going through render().
    m_error->setVisible(error.has_value());
    return !error;
}

void MeasurementStartPanel::toast(const QString& text)
{
    KitToast::show(this, text);
}

// The page is looked up now, since a closed panel can no longer be asked for its window. The
// callback holds both weakly and picks the anchor when a report arrives: the panel if it lives,
// else the page, else the text is dropped.
MeasurementStartController::Report MeasurementStartPanel::reportOnPanelOrPage()
{
    QPointer<MeasurementStartPanel> self(this);
    QPointer<QWidget> page = window()->parentWidget() ? window()->parentWidget()->window() : nullptr;
    return [self, page](const QString& text) {
        QWidget* anchor = self ? static_cast<QWidget*>(self.data()) : page.data();
        if (anchor) {
            KitToast::show(anchor, text);
        }
    };
}

QCoro::Task<> MeasurementStartPanel::start()
{
    // busy() comes first, so a click during a running start does not change the error message.
    if (busy() || !validateShownInput()) {
        return nothing();
    }
    // Takes the texts as they are now; later edits do not reach a start already under way.
    const StartRequest request
        = startRequest(deviceIsMotorised(attributesOf(m_scope)), m_mode, m_duration->text(), m_interval->text());
    return m_controller->start(request, reportOnPanelOrPage());
}

// Has no busy check, so a stop is passed on even while a start runs. Without attributes the model
// is empty, which stopCameraCount() counts as one camera.
QCoro::Task<> MeasurementStartPanel::stop()
{
    const std::optional<WyDeviceAttribute> attributes = attributesOf(m_scope);
    return m_controller->stop(attributes ? attributes->model : QString(), reportOnPanelOrPage());
}

void MeasurementStartPanel::onStepper(int index, int value)
{
    m_controller->saveStepper(QString::fromLatin1(kStepperKeys[index]), value);
}

QWidget* openMeasurementStartPanel(QWidget* anchor, const DeviceScope& scope)
{
    if (!anchor) {
        return nullptr;
    }
    // Built without a parent and handed to the popup. The popup's own parent is the anchor's
    // window, and reportOnPanelOrPage() relies on that to find the page.
    auto* panel = new MeasurementStartPanel(scope);
    auto* popup = new PopupWrap(AppL10n::current().measurementPanelTitle(), panel, {}, 450, anchor->window());
    popup->setObjectName(QStringLiteral("measurementStartPopup"));
    // Closing destroys the popup, so a caller that keeps the returned pointer should hold it in a
    // QPointer.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    AppLocalizer::bind(popup, [popup] { popup->setTitle(AppL10n::current().measurementPanelTitle()); });
    popup->open();
    return popup;
}

QWidget* openStopMeasuringDialog(QWidget* anchor, const DeviceScope& scope, bool testing)
{
    if (!anchor) {
        return nullptr;
    }
    const AppL10n& t = AppL10n::current();
    auto* dialog = new KitDialog(testing ? t.stopDialogTitleTesting() : t.stopMeasurementButton(), anchor->window());
    dialog->setObjectName(QStringLiteral("stopMeasuringDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(testing ? t.stopQuestionTesting() : t.stopQuestion());
    // The model of the device as it was when the dialog opened.
    const std::optional<WyDeviceAttribute> attributes = attributesOf(scope);
    const QString model = attributes ? attributes->model : QString();
    // The dialog deletes itself on close, which can happen while the cameras are being stopped, so
    // the callbacks hold it weakly.
    QPointer<KitDialog> guard(dialog);
    QPointer<QWidget> page = anchor->window();
    // Cancel just closes the dialog; it does not end a stop that was already confirmed.
    dialog->addButton(static_cast<int>(KitButton::Kind::light), t.cancel(), [guard] {
        if (guard) {
            guard->reject();
        }
    });
    dialog->addButton(static_cast<int>(KitButton::Kind::primary), t.confirm(), [guard, page, scope, model] {
        // The dialog stays open while the cameras are stopped; the stop belongs to the
        // device page.
        const CallScope::Enter inDevicePage(scope.pageCalls());
        // Everything is passed as a parameter because a coroutine copies its parameters into its
        // own frame. Captures would live in the lambda object, a temporary that is gone once the
        // coroutine first suspends.
        [](QPointer<KitDialog> dialog, QPointer<QWidget> page, DeviceScope scope, QString model) -> QCoro::Task<> {
            // A QCoro task starts running when it is called, so the stop begins while inDevicePage
            // is still in force; that guard ends when the button callback returns.
            QCoro::Task<bool> run = stopMeasurementInTurn(scope, model);
            const bool stopped = co_await std::move(run);
            // The dialog closes first, so that the result shows on the page rather than on
            // the closing dialog.
            if (dialog) {
                dialog->accept();
            }
            // The page is preferred, with the dialog as the fallback; if neither exists any more,
            // the result is not shown.
            QWidget* anchor = page ? page.data() : static_cast<QWidget*>(dialog.data());
            if (anchor) {
                KitToast::show(
                    anchor, stopped ? AppL10n::current().measureSuccessful() : AppL10n::current().measureFailed());
            }
        }(guard, page, scope, model);
    });
    // Must be set before the dialog is shown. open() returns at once, so the answer arrives
    // through the button callbacks.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}
