/*
 * Shows a camera's factory calibration and drives a new one. Device state comes in through
 * WyDeviceBloc::stateChanged and render, while clicks go to the bloc or to the controller, whose
 * signals come back as toasts, a question or the progress bar. A start runs through the
 * confirmation, prepareStart, then readyToStart or an agreed deviceBusy question, and last
 * finishStart with the typed values. Results arrive as messages on the connection, are added to a
 * history kept in the tab and cause the attributes to be loaded again. The distance and focal
 * length inputs are filled apart from the rest, so that a redraw does not simply overwrite typing.
 */
#include "ui/targets/factory_tab.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/logic/factory_tab_rules.h"
#include "ui/targets/target_icons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kPlayIcon = R"(<path fill="C" d="M8 5v14l11-7z"/>)";
const char* const kCheckCircleIcon = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                                     R"(<path fill="none" stroke="C" stroke-width="2" d="M8 12l3 3 5-6"/>)";
const char* const kErrorCircleIcon = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                                     R"(<path fill="none" stroke="C" stroke-width="2" d="M12 7v6M12 16v1.5"/>)";

// Until the device attributes have arrived the model is an empty string, and the count is whatever
// DeviceSpec gives for that. The model is put in upper case before the lookup.
int cameraCountOf(const WyDeviceState& state)
{
    return DeviceSpec::getCameraCount(state.deviceAttribute ? state.deviceAttribute->model.toUpper() : QString());
}

// A caption above a field, in the secondary text colour.
QLabel* caption(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(kitTextColorStyle(KitResources::style().secondaryText));
    return label;
}

// A text input with its unit at the right end.
QWidget* inputWithUnit(QLineEdit* edit, const QString& unit, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The callers create the edit without a parent; from here on the box owns it.
    edit->setParent(box);
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(unit, box));
    return box;
}

} // namespace

// m_controller is built from m_scope and not from the argument, which has been moved from by then;
// this relies on m_scope being declared before m_controller. The state and message connections
// come at the end, because their handlers use widgets created further up.
FactoryTab::FactoryTab(DeviceScope scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_controller(m_scope)
{
    setObjectName(QStringLiteral("FactoryTab"));
    connect(&m_controller, &FactoryTabController::modelRequired, this,
        [this] { KitToast::show(this, AppL10n::current().factoryModelRequired()); });
    connect(&m_controller, &FactoryTabController::stopTestFailed, this,
        [this] { KitToast::showFailure(this, AppL10n::current().factoryStopTestFailed()); });
    connect(&m_controller, &FactoryTabController::startFailed, this,
        [this](const QString& reason) { KitToast::showFailure(this, AppL10n::current().factoryStartFailed(reason)); });
    connect(&m_controller, &FactoryTabController::distanceRejected, this,
        [this] { KitToast::showFailure(this, AppL10n::current().factoryDistanceRange()); });
    connect(&m_controller, &FactoryTabController::focalLengthRejected, this,
        [this] { KitToast::showFailure(this, AppL10n::current().factoryFocalLengthError()); });
    connect(&m_controller, &FactoryTabController::started, this, &FactoryTab::showProgress);
    connect(&m_controller, &FactoryTabController::readyToStart, this, &FactoryTab::finishStart);
    connect(&m_controller, &FactoryTabController::deviceBusy, this, [this] {
        const AppL10n& t = AppL10n::current();
        // The dialog is answered after this handler has returned, when the tab may already be
        // gone. The QPointer is null then and the answer is dropped.
        QPointer<FactoryTab> self(this);
        KitDialog* dialog
            = KitDialog::confirm(this, t.factoryDeviceBusy(), t.factoryDeviceBusyQuestion(), [self](bool agreed) {
                  if (agreed && self)
                      self->finishStart();
              });
        dialog->setObjectName(QStringLiteral("factoryDeviceBusy"));
        if (dialog->confirmButton())
            dialog->confirmButton()->setText(t.factoryAgreeAndContinue());
    });
    const KitStyle& style = KitResources::style();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Room at the end for a floating button of the page.
    column->setContentsMargins(12, 10, 12, 64);
    column->setSpacing(8);
    // The scroll area takes ownership of the body, and with it of the widgets created on the body.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    m_modeButton = new KitButton(KitButton::Kind::primary, QString(), body);
    m_modeButton->setObjectName(QStringLiteral("factoryMode"));
    connect(m_modeButton, &QPushButton::clicked, this, &FactoryTab::toggleCalibrationMode);
    column->addWidget(m_modeButton);

    m_warning = new QLabel(body);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(kitTextColorStyle(style.warning));
    column->addWidget(m_warning);

    // The status box.
    QFrame* box = kitFramedBox(body, QStringLiteral("factoryStatusBox"), style.surface, style.divider, 8);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(10, 8, 10, 8);
    boxColumn->setSpacing(4);
    auto* statusRow = new QHBoxLayout;
    m_statusIcon = new QLabel(box);
    statusRow->addWidget(m_statusIcon);
    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("factoryStatus"));
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    boxColumn->addLayout(statusRow);
    m_time = new QLabel(box);
    m_time->setObjectName(QStringLiteral("factoryTime"));
    m_time->setWordWrap(true);
    boxColumn->addWidget(m_time);
    m_historyToggle = new KitButton(KitButton::Kind::text, QString(), box);
    m_historyToggle->setObjectName(QStringLiteral("factoryHistoryToggle"));
    m_historyToggle->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;border:none;background:transparent;padding:2px 0;}")
            .arg(style.primary.name()));
    connect(m_historyToggle, &QPushButton::clicked, this, [this] {
        // The flag is flipped first, since retranslate picks the button's caption and
        // renderHistory the visibility of the lines from it.
        m_historyOpen = !m_historyOpen;
        retranslate();
        renderHistory();
    });
    boxColumn->addWidget(m_historyToggle, 0, Qt::AlignLeft);
    m_historyLines = new QLabel(box);
    m_historyLines->setObjectName(QStringLiteral("factoryHistory"));
    m_historyLines->setVisible(false);
    boxColumn->addWidget(m_historyLines);
    column->addWidget(box);

    // The camera choice.
    m_cameraRow = new QWidget(body);
    auto* cameraColumn = new QVBoxLayout(m_cameraRow);
    cameraColumn->setContentsMargins(0, 0, 0, 0);
    m_cameraLabel = caption(m_cameraRow);
    cameraColumn->addWidget(m_cameraLabel);
    m_cameraChoices = new QHBoxLayout;
    cameraColumn->addLayout(m_cameraChoices);
    m_cameraGroup = new QButtonGroup(this);
    // The id is the camera number given in rebuildCameras. idClicked reports user clicks and not
    // setChecked, so the selection made in render is not written back to the bloc.
    connect(m_cameraGroup, &QButtonGroup::idClicked, this, [this](int camera) {
        if (m_scope.attributes)
            m_scope.attributes->selectedCameraId(camera);
    });
    column->addWidget(m_cameraRow);

    m_modelLabel = caption(body);
    column->addWidget(m_modelLabel);
    m_model = new QComboBox(body);
    m_model->setObjectName(QStringLiteral("factoryTargetModel"));
    // The shown text is also the stored value: the handler below writes itemText into targetModel,
    // so a translated entry would change what is stored.
    m_model->addItems(factorytab::targetModels());
    // StrongFocus accepts tab and click but not the wheel, so scrolling the page across the box
    // does not move the focus to it.
    m_model->setFocusPolicy(Qt::StrongFocus);
    // activated is sent for a choice by the user and not for setCurrentIndex, so render can select
    // the stored model without causing another update.
    connect(m_model, &QComboBox::activated, this, [this](int index) {
        if (!m_scope.attributes)
            return;
        m_scope.attributes->updateFactoryCalibration(
            m_scope.attributes->state().factoryCalibration.copyWith({.targetModel = m_model->itemText(index)}));
    });
    column->addWidget(m_model);

    m_distanceLabel = caption(body);
    column->addWidget(m_distanceLabel);
    m_distance = new QLineEdit;
    m_distance->setObjectName(QStringLiteral("factoryDistance"));
    // The placeholder and the input method hint do not restrict what can be typed. The text
    // reaches the controller as it stands, and a refused value comes back through
    // distanceRejected.
    m_distance->setPlaceholderText(QStringLiteral("0.01 ~ 1500"));
    m_distance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(inputWithUnit(m_distance, QStringLiteral("m"), body));

    m_focalLabel = caption(body);
    column->addWidget(m_focalLabel);
    m_focal = new QLineEdit;
    m_focal->setObjectName(QStringLiteral("factoryFocalLength"));
    m_focal->setPlaceholderText(QStringLiteral("1 ~ 1000"));
    m_focal->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(inputWithUnit(m_focal, QStringLiteral("mm"), body));

    m_start = new KitButton(KitButton::Kind::primary, QString(), body);
    m_start->setObjectName(QStringLiteral("factoryStart"));
    m_start->setIcon(kitSvgIcon(kPlayIcon, kitColor(KitColor::onAccent), 20));
    m_start->setMinimumHeight(44);
    connect(m_start, &QPushButton::clicked, this, &FactoryTab::startCalibration);
    column->addWidget(m_start);
    column->addStretch();

    // The bar shown while a started calibration runs.
    m_progress = new KitStatusChip(KitStatusChip::Icon::hourglass, QString(), style.primary, true, {}, this);
    m_progress->setObjectName(QStringLiteral("factoryProgress"));
    m_progress->setVisible(false);
    // The bar sits in the outer column below the scroll area, so it stays in view however far the
    // page is scrolled.
    outer->addWidget(m_progress, 0, Qt::AlignHCenter);

    if (m_scope.attributes) {
        // m_remembered is the calibration the two inputs were last filled from. It is set together
        // with them, here and in refillIfChanged, and needsRefill gets it for comparison with the
        // current one.
        m_remembered = m_scope.attributes->state().factoryCalibration;
        m_distance->setText(factorytab::distanceText(m_remembered->actualMeasureDistance));
        m_focal->setText(QString::number(m_remembered->focalLength));
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, &FactoryTab::render);
    }
    if (m_scope.connection)
        connect(&m_scope.connection->messages(), &WebSocketMessageStream::message, this, &FactoryTab::onMessage);
    // Nothing else in the constructor sets the captions. The state is rendered again as well,
    // because render also writes translated texts, such as the mode button and the status line.
    AppLocalizer::bind(this, [this] {
        retranslate();
        if (m_scope.attributes)
            render(m_scope.attributes->state());
    });
}

// Members are destroyed in reverse order of declaration, so m_calls, declared last, ends its calls
// while the controller and the scope they use still exist.
FactoryTab::~FactoryTab() = default;

QStringList FactoryTab::historyLines() const
{
    QStringList lines;
    for (const HistoryEntry& entry : m_history)
        lines << factorytab::historyLine(entry.time, entry.success);
    return lines;
}

// Sets the captions that do not depend on the device state; those that do are written by render.
// The history button is the one caption here that follows a flag of the tab.
void FactoryTab::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_warning->setText(t.factoryWarning());
    m_historyToggle->setText(m_historyOpen ? t.factoryCollapseHistory() : t.factoryExpandHistory());
    m_cameraLabel->setText(t.factoryVisionSensor());
    m_modelLabel->setText(t.factoryTargetModel());
    m_model->setPlaceholderText(t.factorySelectTargetModel());
    m_distanceLabel->setText(t.factoryDistance());
    m_focalLabel->setText(t.factoryFocalLength());
    m_start->setText(t.factoryStart());
    // The header holds the bar as a plain QWidget. The cast is valid because the constructor
    // assigns a KitStatusChip to it, and that has to happen before this method runs.
    static_cast<KitStatusChip*>(m_progress)->setLabel(t.factoryInProgress());
}

// Redraws the tab from the given state and can be repeated freely: the setters used here do not
// trigger the handlers that write to the bloc. The two number inputs get no new text here, just a
// planned refill.
void FactoryTab::render(const WyDeviceState& state)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const bool mode = state.isFactoryCalibrationMode;
    m_modeButton->setText(mode ? t.factoryExitCalibration() : t.factoryEnterCalibration());
    m_modeButton->setKind(mode ? KitButton::Kind::danger : KitButton::Kind::primary);
    m_modeButton->setIcon(
        kitSvgIcon(mode ? targeticons::kLockClosed : targeticons::kLockOpen, kitColor(KitColor::onAccent), 18));

    const FactoryCalibration& calibration = state.factoryCalibration;
    const QString colon = QStringLiteral("：");
    m_statusIcon->setPixmap(kitSvgPixmap(calibration.isCalibrated ? kCheckCircleIcon : kErrorCircleIcon,
        calibration.isCalibrated ? style.success : style.warning, 18, devicePixelRatioF()));
    m_status->setText(
        t.factoryStatus() + colon + (calibration.isCalibrated ? t.factoryCalibrated() : t.factoryUncalibrated()));
    m_time->setVisible(calibration.isCalibrated);
    // ts counts milliseconds since 1970 and is shown in local time: 86400000 reads 1970-01-02
    // 00:00:00 where local time is UTC. The text is set for an uncalibrated camera too, but its
    // label is hidden.
    m_time->setText(t.factoryTime() + colon
        + QDateTime::fromMSecsSinceEpoch(calibration.ts).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    const int cameras = cameraCountOf(state);
    // A click on a camera choice can lead back here through stateChanged. Rebuilding just on a
    // changed count keeps the clicked button from being deleted inside its own handler.
    if (cameras != m_cameraCount)
        rebuildCameras(cameras);
    // With a single camera there is nothing to choose, so the whole row with its caption goes.
    m_cameraRow->setVisible(cameras > 1);
    // button returns null for an id without a button, such as id 2 when two cameras gave the ids 0
    // and 1. The check mark then stays where it was.
    if (QAbstractButton* chosen = m_cameraGroup->button(static_cast<int>(state.selectedCameraId)))
        chosen->setChecked(true);

    // indexOf gives -1 for a model that is not in the list. The box then has no selection and
    // shows its placeholder.
    m_model->setCurrentIndex(
        static_cast<int>(factorytab::targetModels().indexOf(factorytab::shownTargetModel(calibration.targetModel))));
    // Outside calibration mode the values stay readable but cannot be changed, and the start
    // button is hidden. The camera choice remains usable in both modes.
    m_model->setEnabled(mode);
    m_distance->setReadOnly(!mode);
    m_focal->setReadOnly(!mode);
    m_start->setVisible(mode);

    if (factorytab::needsRefill(m_remembered, calibration) && !m_refillPending) {
        // After the current event, so that the inputs are not changed under a handler.
        m_refillPending = true;
        QTimer::singleShot(0, this, &FactoryTab::refillIfChanged);
    }
}

void FactoryTab::refillIfChanged()
{
    // Cleared before the early returns; if it stayed set, render would not plan another refill.
    m_refillPending = false;
    if (!m_scope.attributes)
        return;
    const FactoryCalibration& calibration = m_scope.attributes->state().factoryCalibration;
    // The state may have changed again since the refill was planned, so the question is asked anew
    // with the current calibration.
    if (!factorytab::needsRefill(m_remembered, calibration))
        return;
    m_distance->setText(factorytab::distanceText(calibration.actualMeasureDistance));
    m_focal->setText(QString::number(calibration.focalLength));
    m_remembered = calibration;
}

// Replaces the radio buttons. The group id is the camera number counted from 0: a count of 2 gives
// the buttons 0 and 1, and the click handler and render both rely on that.
void FactoryTab::rebuildCameras(int count)
{
    // buttons returns a list of its own, so taking buttons out of the group does not disturb the
    // loop.
    for (QAbstractButton* button : m_cameraGroup->buttons()) {
        m_cameraGroup->removeButton(button);
        delete button;
    }
    // Empties the layout of what it still holds, including the stretch from the previous build,
    // which would otherwise pile up. Deleting a layout item does not delete a widget.
    while (QLayoutItem* item = m_cameraChoices->takeAt(0))
        delete item;
    for (int camera = 0; camera < count; ++camera) {
        auto* choice = new QRadioButton(QString::number(camera), m_cameraRow);
        choice->setObjectName(QStringLiteral("factoryCamera%1").arg(camera));
        m_cameraGroup->addButton(choice, camera);
        m_cameraChoices->addWidget(choice);
    }
    m_cameraChoices->addStretch();
    // Remembered so that render can tell when the next rebuild is due.
    m_cameraCount = count;
}

// The text is rebuilt from the whole history. An open but empty history stays hidden, so it leaves
// no blank line in the status box.
void FactoryTab::renderHistory()
{
    m_historyLines->setText(historyLines().join(QLatin1Char('\n')));
    m_historyLines->setVisible(m_historyOpen && !m_history.isEmpty());
}

// Leaving is a single update of the bloc, while entering goes through the controller and may take
// time, so it runs in m_calls and ends with the tab. The button is not touched here; it changes
// when render sees the new mode.
void FactoryTab::toggleCalibrationMode()
{
    if (!m_scope.attributes)
        return;
    if (m_scope.attributes->state().isFactoryCalibrationMode) {
        m_scope.attributes->updateFactoryCalibrationMode(false);
        return;
    }
    m_calls.run([this] { m_controller.enterMode(); });
}

void FactoryTab::startCalibration()
{
    const AppL10n& t = AppL10n::current();
    QPointer<FactoryTab> self(this);
    KitDialog* dialog = KitDialog::confirm(this, t.factoryStart(), t.factoryStartQuestion(), [self](bool confirmed) {
        // The tab may have been closed while the question was open. prepareStart does not start
        // the calibration itself: the controller answers with readyToStart, or with deviceBusy,
        // which asks the user once more.
        if (confirmed && self)
            self->m_calls.run([&] { self->m_controller.prepareStart(self->m_waits); });
    });
    dialog->setObjectName(QStringLiteral("factoryStartDialog"));
    if (dialog->confirmButton())
        dialog->confirmButton()->setText(t.factoryConfirmStart());
}

void FactoryTab::finishStart()
{
    // The inputs are read now and not when the start button was pressed, so edits made during the
    // preparation count. They go as raw text to the controller, which reports through its
    // rejected, failed and started signals.
    m_calls.run([this] { m_controller.finishStart(m_distance->text(), m_focal->text(), m_waits); });
}

void FactoryTab::showProgress()
{
    m_progress->setVisible(true);
    // The bar follows the clock and not the result: it hides after m_waits.progress, whether or
    // not a result has arrived. Using the bar as context drops the timer if the bar is destroyed
    // first.
    QTimer::singleShot(m_waits.progress, m_progress, [bar = m_progress] { bar->setVisible(false); });
}

void FactoryTab::onMessage(const WebSocketMessagePtr& message)
{
    // The stream carries other kinds of message too; the cast gives null for those and they are
    // ignored.
    const auto* result = dynamic_cast<const FactoryCalibrationMessage*>(message.get());
    if (!result)
        return;
    // Appending keeps the oldest result first, the order historyLines promises. A result is
    // recorded even while the history is collapsed.
    m_history.append({result->ts, result->success});
    renderHistory();
    const AppL10n& t = AppL10n::current();
    if (result->success)
        KitToast::showSuccess(this, t.factoryResultSuccessful());
    else
        KitToast::showFailure(this, t.factoryResultFailed());
    // The message brings just the time and the outcome. The shown status and values come from the
    // attributes, so these are loaded again and reach the tab through render.
    if (m_scope.attributes)
        m_scope.attributes->loadDeviceAttributes();
}
