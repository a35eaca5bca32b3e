/*
 * Puts together the target management page for the J3 and J4 motorised devices on top of a shared
 * base class. The page keeps the chosen cruise path and point; setCruiseFilter() stores them,
 * hands them to the ROI selector and schedules the rebuild that renews filter and cards. The motor
 * controller answers by signals: new cruise paths schedule the same rebuild, and its follow-up
 * signal reads angle and paths again. The PTZ tab must be built before the list, because the
 * filter asks it for the motors and the speed.
 */
#include "ui/targets/motor_target_manage.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_tabs.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "model/target.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/motor_roi_selectors.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/targets/batch_dialogs.h"
#include "ui/targets/cruise_common.h"
#include "ui/targets/cruise_path_popup.h"
#include "ui/targets/cruise_point_selector.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/init_720_dialog.h"
#include "ui/targets/logic/motor_target_rules.h"
#include "ui/targets/logic/target_list_rules.h"
#include "ui/targets/manage_page_scroll.h"
#include "ui/targets/motor_batch_test_dialog.h"
#include "ui/targets/path_point_sheet.h"
#include "ui/targets/target_card.h"
#include "ui/targets/target_editor.h"
#include "ui/targets/target_icons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoroTask>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QColor kControlPointText(0x6F, 0x42, 0xC1);
const QColor kControlPointFill(0xF3, 0xEB, 0xFF);

// Renders the icon once, in the colour given, so the label does not follow later style changes by
// itself.
QLabel* iconLabel(const char* svg, const QColor& colour, QWidget* parent, int size = 18)
{
    auto* label = new QLabel(parent);
    label->setPixmap(kitSvgIcon(svg, colour, size).pixmap(size, size));
    return label;
}

// ---- The ROI selectors and the cruise views of the two families ---------------------

QWidget* createMotorRoiSelector(PtzTab::Family family, const DeviceScope& scope, const QList<std::int64_t>& cameras,
    std::optional<std::int64_t> path, std::optional<std::int64_t> point, QWidget* parent)
{
    MultiCameraROISelector::Inputs in;
    in.targets = scope.targets;
    in.device = scope.attributes;
    in.pictures = scope.pictures;
    in.api = &scope.settings().apiClient();
    in.cameraIds = cameras;
    // QWIDGETSIZE_MAX is Qt's own upper bound for a widget, so the selector gets no limit from
    // here.
    in.maxSize = QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The page does nothing when the ROI entries change, but still hands over a callable function.
    in.onChanged = [](const QList<RoiEntry>&) {};
    in.cruise = CruiseChoice {path, point};
    if (family == PtzTab::Family::j3)
        return new J3MultiCameraROISelector(in, parent);
    return new J4MultiCameraROISelector(in, parent);
}

// Hands the selector the page's new cruise filters (and, J4, its cameras).
void updateMotorRoiSelector(QWidget* selector, const QList<std::int64_t>& cameras, std::optional<std::int64_t> path,
    std::optional<std::int64_t> point)
{
    // The casts pick the family from the selector itself; null or another widget type matches
    // neither branch and nothing happens. A J3 selector ignores the camera list given here.
    if (auto* j3 = qobject_cast<J3MultiCameraROISelector*>(selector)) {
        j3->setCruiseSelection(path, point);
    } else if (auto* j4 = qobject_cast<J4MultiCameraROISelector*>(selector)) {
        j4->setCameraIds(cameras);
        j4->setCruiseSelection(path, point);
    }
}

// The J3 targets tab's cruise point selector, built once with the page.
QWidget* createJ3CruiseFilter(const DeviceScope& scope, std::optional<std::int64_t> path,
    std::optional<std::int64_t> point,
    std::function<void(std::optional<std::int64_t>, std::optional<std::int64_t>)> chosen,
    std::function<QString()> speedText, QList<int> motorIds, QWidget* parent)
{
    CruisePointSelector::Inputs inputs;
    inputs.value = CruiseSelectionValue {path, point};
    // Unpacks the selector's value into the separate path and point that the page's callback
    // takes.
    inputs.onChange = [chosen = std::move(chosen)](CruiseSelectionValue value) { chosen(value.path, value.point); };
    inputs.speedText = std::move(speedText);
    inputs.motorIds = std::move(motorIds);
    inputs.onMoved = pictureAfterCruiseMove(scope);
    return new CruisePointSelector(scope, std::move(inputs), parent);
}

// Passes the page's filters back to the selector (the same value changes nothing).
void updateJ3CruiseFilter(QWidget* filter, std::optional<std::int64_t> path, std::optional<std::int64_t> point)
{
    // Does nothing if the widget is not a cruise point selector.
    if (auto* selector = qobject_cast<CruisePointSelector*>(filter))
        selector->setValue(CruiseSelectionValue {path, point});
}

} // namespace

namespace {

// A cruise filter chosen in the list's filter: taken after the current event, since the
// control that reported it is refilled or rebuilt.
std::function<void(std::optional<std::int64_t>, std::optional<std::int64_t>)> cruiseFilterLater(
    QPointer<MotorTargetManage> page)
{
    // The returned function does not apply the choice itself but queues it on the page. By the
    // time it runs, the signal handler of the combo box has returned, so the rebuild can delete
    // that box. The page is tested again because it may have closed in between.
    return [page](std::optional<std::int64_t> path, std::optional<std::int64_t> point) {
        QMetaObject::invokeMethod(
            page.data(),
            [page, path, point] {
                if (page)
                    page->setCruiseFilter(path, point);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

MotorTargetManage::MotorTargetManage(Family family, DeviceScope scope, MotorPageDelays delays, QWidget* parent)
    : TargetManageBase(std::move(scope),
        Fallbacks {family == Family::j3 ? QStringLiteral("J3") : QStringLiteral("J4R8Q"), 1},
        Timings {TargetListViewModel::Delays {delays.initCheck, delays.pictures}, delays.afterCalibrationTest}, parent)
    , m_family(family)
    , m_delays(delays)
    , m_cruise(m_scope)
{
    setObjectName(family == Family::j3 ? QStringLiteral("J3TargetManage") : QStringLiteral("J4TargetManage"));
    connect(&m_cruise, &MotorTargetManageController::cruisePathsChanged, this, [this] { scheduleRebuild(); });
    connect(&m_cruise, &MotorTargetManageController::moved, this,
        [this] { KitToast::show(this, AppL10n::current().motorMoveSucceeded()); });
    // After a move both the shown angle and the known cruise paths may be out of date, so the
    // controller's signal renews the two together.
    connect(&m_cruise, &MotorTargetManageController::followUpWanted, this, [this] {
        ptzTab()->updateMotorAngle();
        fetchCruisePaths();
    });

    QVBoxLayout* column = managePageColumn(this).column;

    // The ROI section.
    QList<std::int64_t> cameras;
    for (int c : allCameras())
        cameras.append(c);
    // The builder captures the local camera list by reference, so it may be used only while the
    // constructor is still running. Later camera changes go through followCameras().
    m_selector = addRoiSection(
        column,
        [this, &cameras](
            QWidget* section) { return createMotorRoiSelector(m_family, m_scope, cameras, m_path, m_point, section); },
        m_family == Family::j3);

    m_operations = new QWidget(this);
    column->addWidget(m_operations);

    m_tabRow = new QWidget(this);
    auto* tabRowLayout = new QVBoxLayout(m_tabRow);
    tabRowLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tabRow);

    // The stacked layout gets a holder widget of its own, so that updateTabs() can hide the three
    // tabs at once in full screen by hiding the holder.
    auto* stackHolder = new QWidget(this);
    stackHolder->setMinimumHeight(kManageListMinimumHeight);
    m_stack = new QStackedLayout(stackHolder);
    column->addWidget(stackHolder, 1);

    // Tab 0: PTZ control, with the page's one angle cycle.
    m_ptz = new PtzTab(m_family, m_scope, m_delays, stackHolder);
    // The order of the three addWidget() calls on the stack matters: updateTabs() uses the tab
    // number directly as the stack index.
    m_stack->addWidget(m_ptz);

    // Tab 1: the targets.
    m_listScroll = kitScrollArea(nullptr, stackHolder);
    m_listScroll->setObjectName(QStringLiteral("targetsTab"));
    auto* listBody = new QWidget;
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(12, 8, 12, 8);
    listColumn->setSpacing(8);
    QPointer<MotorTargetManage> self(this);
    listColumn->addWidget(createCruiseManagementCard(listBody, [self] {
        if (self)
            self->openCruiseManagement();
    }));
    // An empty slot for the cruise filter. J3 fills it once just below, while J4 has its card
    // built anew in rebuildFilter() on each list rebuild.
    m_filter = new QWidget(listBody);
    m_filterSlot = new QVBoxLayout(m_filter);
    m_filterSlot->setContentsMargins(0, 0, 0, 0);
    listColumn->addWidget(m_filter);
    if (m_family == Family::j3) {
        // motorIds() asks m_ptz, which therefore has to exist at this point. The speed is read
        // through a callback so that a move uses the text of that moment; "20" stands in once the
        // page is gone.
        m_j3Filter = createJ3CruiseFilter(
            m_scope, m_path, m_point, cruiseFilterLater(self),
            [self] { return self ? self->m_ptz->speedText() : QStringLiteral("20"); }, motorIds(), m_filter);
        m_filterSlot->addWidget(m_j3Filter);
    }
    addSearchField(listBody, listColumn);
    auto* cardsBody = new QWidget(listBody);
    m_cards = new QVBoxLayout(cardsBody);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(8);
    listColumn->addWidget(cardsBody);
    // Takes the place of the cards when no target is listed; rebuildList() switches its
    // visibility.
    m_emptyBox = new QWidget(listBody);
    auto* emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->setContentsMargins(0, 24, 0, 24);
    emptyColumn->addWidget(
        iconLabel(targeticons::kRadar, KitResources::style().secondaryText, m_emptyBox, 48), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(newEmptyLabel(m_emptyBox));
    listColumn->addWidget(m_emptyBox);
    listColumn->addStretch();
    m_listScroll->setWidget(listBody);
    m_stack->addWidget(m_listScroll);

    // Tab 2: the factory calibration, built while it is shown.
    m_calibrationHolder = new QWidget(stackHolder);
    m_calibrationHolder->setObjectName(QStringLiteral("calibrationHolder"));
    auto* calibrationColumn = new QVBoxLayout(m_calibrationHolder);
    calibrationColumn->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_calibrationHolder);

    followDevice();
    // A config change renews buttons and tabs but not the cards. rebuildTabs() then compares
    // advanced() with the tab bar it built last.
    if (AppConfigBloc* config = AppConfigBloc::instance())
        connect(config, &AppConfigBloc::stateChanged, this, [this] {
            rebuildOperations();
            rebuildTabs();
        });
    // Bound after the tabs, filter slot and card column exist, since the callback rebuilds or
    // relabels them.
    AppLocalizer::bind(this, [this] {
        retranslateList();
        rebuildOperations();
        rebuildTabs();
        rebuildList();
    });

    // The page opens on "Targets"; the first read of the angle cycle is asked for now
    // (it reads only once "PTZ Control" is the current tab).
    m_ptz->updateMotorAngle();
    // The move button in the J4 filter card stays disabled until the cruise paths are known, so J4
    // fetches them when the page opens. J3 has no such button on this page.
    if (m_family == Family::j4)
        fetchCruisePaths();
}

MotorTargetManage::~MotorTargetManage() = default;

// The model reported by the device takes precedence. Until it is known, J3 answers with its own
// family name and J4 with an empty text.
QString MotorTargetManage::model() const
{
    if (m_scope.attributes && m_scope.attributes->state().deviceAttribute)
        return m_scope.attributes->state().deviceAttribute->model;
    return m_family == Family::j3 ? QStringLiteral("J3") : QString();
}

QList<int> MotorTargetManage::motorIds() const
{
    return m_ptz->availableMotors();
}

// The tab to display, which can differ from the chosen one. If calibration was chosen and
// advanced() turns false, the targets tab is shown but m_currentTab stays, so calibration comes
// back when advanced() is true again.
int MotorTargetManage::shownTab() const
{
    if (m_currentTab == tabCalibration && !advanced())
        return tabTargets;
    return m_currentTab;
}

void MotorTargetManage::selectTab(int index)
{
    // Out-of-range numbers are pulled in: 5 becomes 2 and -1 becomes 0. Whether tab 2 can really
    // be shown is decided later by shownTab().
    m_currentTab = std::clamp(index, 0, 2);
    updateTabs();
}

void MotorTargetManage::rebuildTabs()
{
    if (!m_tabRow)
        return;
    const bool withCalibration = advanced();
    // The bar is replaced only when it is missing or when the calibration tab has to appear or go.
    // In other cases, such as a language change, just the texts are renewed.
    if (!m_tabs || m_tabsAdvanced != withCalibration) {
        // Deleting the old bar also ends its connection to selectTab(), so a replaced bar cannot
        // switch tabs any more.
        delete m_tabs;
        m_tabs = newTabs(m_tabRow, withCalibration ? 3 : 2);
        m_tabsAdvanced = withCalibration;
        m_tabRow->layout()->addWidget(m_tabs);
        connect(m_tabs, &KitTabs::currentChanged, this, &MotorTargetManage::selectTab);
    }
    const AppL10n& t = AppL10n::current();
    m_tabs->setTabText(tabPtz, t.motorTabPtz());
    m_tabs->setTabText(tabTargets, t.motorTabTargets());
    if (withCalibration)
        m_tabs->setTabText(tabCalibration, t.motorTabCalibration());
    updateTabs();
}

// Applies the tab state to bar, stack, PTZ tab and calibration tab. It can be called repeatedly
// and returns early while the bar or the stack is not built yet.
void MotorTargetManage::updateTabs()
{
    if (!m_stack || !m_tabs)
        return;
    const int shown = shownTab();
    showTabIndex(shown);
    m_stack->setCurrentIndex(shown);
    // Tells the PTZ tab whether it is the current one, which its angle reading depends on. Full
    // screen does not count here: the tab is hidden but remains current.
    m_ptz->setCurrent(m_currentTab == tabPtz);
    // The calibration tab exists only while it is shown; the callback puts a newly built one into
    // the waiting holder.
    showFactoryTab(shown == tabCalibration, m_calibrationHolder,
        [this](FactoryTab* tab) { m_calibrationHolder->layout()->addWidget(tab); });
    // Full screen hides the tab row and the whole stack. The chosen tab is untouched, so leaving
    // full screen brings it back.
    const bool normal = !m_fullScreen;
    m_tabRow->setVisible(normal);
    m_stack->parentWidget()->setVisible(normal);
}

void MotorTargetManage::applyFullScreen()
{
    updateTabs();
    rebuildOperations();
}

// Renews the ROI selector after a change of cameras. J4 receives the full list; for J3 the list is
// a placeholder, because its selector takes over just path and point.
void MotorTargetManage::followCameras()
{
    QList<std::int64_t> cameras;
    for (int c : allCameras())
        cameras.append(c);
    updateMotorRoiSelector(m_selector, m_family == Family::j4 ? cameras : QList<std::int64_t> {0}, m_path, m_point);
}

void MotorTargetManage::rebuildOperations()
{
    // The guard lets this run before the constructor has created the operations widget.
    if (!m_operations)
        return;
    rebuildOperationButtons(QStringLiteral("initialize720"));
    updateFullScreenButton();
}

void MotorTargetManage::addSettingButtons(QWidget* body, QHBoxLayout* row)
{
    // J3 keeps the button of the base class. J4 gets two separate buttons that open their panels
    // directly, without a menu in between.
    if (m_family == Family::j3) {
        TargetManageBase::addSettingButtons(body, row);
        return;
    }
    const AppL10n& t = AppL10n::current();
    auto* light = new KitButton(KitButton::Kind::light, t.motorLight(), body);
    light->setObjectName(QStringLiteral("lightSettings"));
    connect(light, &QPushButton::clicked, this, &MotorTargetManage::openLightSettings);
    row->addWidget(light);
    auto* camera = new KitButton(KitButton::Kind::light, t.manageCameraSettings(), body);
    camera->setObjectName(QStringLiteral("cameraSettings"));
    connect(camera, &QPushButton::clicked, this, &MotorTargetManage::openCameraSettings);
    row->addWidget(camera);
}

void MotorTargetManage::picturesLater(QList<int> cameras, std::chrono::milliseconds delay)
{
    // Belongs to the device page: it runs on after this page closed, not after the
    // device page closed.
    if (!m_scope.targets)
        return;
    WyApiClient* api = &m_scope.settings().apiClient();
    TargetBloc* targets = m_scope.targets.data();
    // The bloc is the timer's context object: if it is destroyed first, the shot is dropped. The
    // closure takes copies and never uses this page, so a panel closed together with the page
    // still gets its pictures.
    QTimer::singleShot(delay, targets, [targets, api, cameras, config = m_scope.config] {
        for (int c : cameras)
            targets->calls().run([&] { getLatestPicture(c, api); });
    });
}

QMenu* MotorTargetManage::showSettingsMenu()
{
    QPointer<MotorTargetManage> self(this);
    // Makes the callback for a closed settings panel. The camera list is fixed when the menu is
    // built, and the page is tested when the callback runs, because it may be gone by then.
    const auto picturesOf = [self](QList<int> cameras) {
        return [self, cameras] {
            if (self)
                self->picturesLater(cameras, self->m_delays.afterSettings);
        };
    };
    SettingsActions actions;
    // The light panel of the single-camera page asks for camera 0 only.
    actions.light = [this, done = picturesOf({0})] {
        openDeviceView(deviceviews::lightSettings, SettingsPanelArg {this, m_scope, done});
    };
    actions.camera = [this] { openCameraSettings(); };
    // Unlike the light panel, the watermark panel asks for pictures of all cameras.
    actions.watermark = [this, done = picturesOf(allCameras())] {
        openDeviceView(deviceviews::watermarkSettings, SettingsPanelArg {this, m_scope, done});
    };
    return popupSettingsMenu(actions);
}

// Opened by the J4 light button. Here the new pictures cover all cameras, where the J3 menu asks
// for camera 0 alone.
void MotorTargetManage::openLightSettings()
{
    QPointer<MotorTargetManage> self(this);
    openDeviceView(deviceviews::lightSettings, SettingsPanelArg {this, m_scope, [self, cameras = allCameras()] {
                                                                     if (self)
                                                                         self->picturesLater(
                                                                             cameras, self->m_delays.afterSettings);
                                                                 }});
}

void MotorTargetManage::openCameraSettings()
{
    QPointer<MotorTargetManage> self(this);
    // Without device attributes the panel starts on camera 0.
    const int selected = m_scope.attributes ? static_cast<int>(m_scope.attributes->state().selectedCameraId) : 0;
    openDeviceView(deviceviews::cameraSettings,
        CameraSettingsArg {this, m_scope, selected, [self, cameras = allCameras()] {
                               if (self)
                                   self->picturesLater(cameras, self->m_delays.afterSettings);
                           }});
}

void MotorTargetManage::showInitializeDialog()
{
    if (!m_scope.targets)
        return;
    // J3 hands its path and point to the dialog, J4 passes none. The call below is qualified with
    // :: because this method has the same name and would otherwise hide the free function.
    const bool j3 = m_family == Family::j3;
    ::showInitializeDialog(this, m_scope,
        j3 ? TargetManagerFamily::motorisedSingleCamera : TargetManagerFamily::motorisedTwoCameras, m_initInputs,
        m_scope.targets->state().targets, j3 ? std::optional(CruiseSelectionValue {m_path, m_point}) : std::nullopt);
}

// Both families get a copy of the targets as they are now. J3 also passes its motors and the
// page's filter as the dialog's starting point; J4 passes an action that runs the test in this
// page.
void MotorTargetManage::showBatchDebugDialog()
{
    if (!m_scope.targets)
        return;
    QPointer<MotorTargetManage> self(this);
    const bool j3 = m_family == Family::j3;
    if (j3) {
        showJ3BatchDebugDialog(
            this, m_scope, m_scope.targets->state().targets, motorIds(), CruiseSelectionValue {m_path, m_point});
        return;
    }
    showJ4BatchDebugDialog(this, m_scope, m_scope.targets->state().targets, [self](const QStringList& ids) {
        // The dialog closes before it runs the action, so the page and its view model are both
        // tested here.
        if (self && self->m_viewModel)
            self->m_viewModel->debugTargets(ids);
    });
}

void MotorTargetManage::openCruiseManagement()
{
    // J3 manages its paths in a popup that needs just the speed and the motors. The J4 sheet also
    // gets callbacks to renew the angle and, after a removal, the cruise paths.
    if (m_family == Family::j3) {
        QPointer<MotorTargetManage> self(this);
        showCruisePathPopup(this, m_scope,
            ViewPathPopup::Inputs {
                [self] { return self ? self->m_ptz->speedText() : QStringLiteral("20"); }, motorIds()});
        return;
    }
    QPointer<MotorTargetManage> self(this);
    PathPointSheet::Inputs inputs;
    inputs.speedText = [self] { return self ? self->m_ptz->speedText() : QStringLiteral("20"); };
    inputs.updateMotorAngle = [self] {
        if (self)
            self->m_ptz->updateMotorAngle();
    };
    // A removed path or point must no longer be offered as a target of the move button, so the
    // paths are fetched again.
    inputs.afterRemoval = [self] {
        if (self)
            self->fetchCruisePaths();
    };
    showPathPointSheet(this, m_scope, std::move(inputs));
}

// The entry point for a new cruise choice from the filter controls, called through the event
// queue. The page's own values are the reference; selector and filter card are brought in line
// with them.
void MotorTargetManage::setCruiseFilter(std::optional<std::int64_t> path, std::optional<std::int64_t> point)
{
    // Has to be worked out before the members are overwritten.
    const bool changed = path != m_path || point != m_point;
    m_path = path;
    // A point is kept only together with a path: no path with point 4 is stored as neither.
    m_point = path ? point : std::nullopt;
    QList<std::int64_t> cameras;
    for (int c : allCameras())
        cameras.append(c);
    updateMotorRoiSelector(m_selector, m_family == Family::j4 ? cameras : QList<std::int64_t> {0}, m_path, m_point);
    if (changed && m_family == Family::j4)
        fetchCruisePaths();
    // Scheduled even when nothing changed, so that the filter controls are set back to the stored
    // values.
    scheduleRebuild();
}

void MotorTargetManage::fetchCruisePaths()
{
    // The move button is locked while the paths are being read, because its state rests on the old
    // list. The signal cruisePathsChanged schedules a rebuild, which makes a new button with a
    // fresh answer from canMoveToPoint().
    if (m_moveButton)
        m_moveButton->setEnabled(false);
    m_calls.run([this] { m_cruise.fetchCruisePaths(); });
}

// True if the paths have been read, both path and point are chosen, and the point is part of that
// very path. With path 2 and point 5 chosen, a point 5 on path 3 does not count.
bool MotorTargetManage::canMoveToPoint() const
{
    const std::optional<QList<CruisePath>>& paths = m_cruise.cruisePaths();
    if (!paths || !m_path || !m_point)
        return false;
    for (const CruisePath& path : *paths) {
        if (path.id != *m_path)
            continue;
        for (const CruisePoint& point : path.cruisePoints) {
            if (point.id == *m_point)
                return true;
        }
    }
    return false;
}

void MotorTargetManage::moveToCruisePoint()
{
    // Checked again at the click. It also guarantees that the path list, m_path and m_point hold
    // values, which the loops below dereference without a test.
    if (!canMoveToPoint())
        return;
    for (const CruisePath& path : *m_cruise.cruisePaths()) {
        if (path.id != *m_path)
            continue;
        for (const CruisePoint& point : path.cruisePoints) {
            if (point.id == *m_point) {
                m_calls.run([&] {
                    m_cruise.moveToPoint(point, motortargets::moveSpeed(m_ptz->speedText()), m_delays.afterCruiseMove);
                });
                // Stops at the first match, so one click starts one move.
                return;
            }
        }
    }
}

// The ids shown as cards, in list order. The rules shared with other pages come first, with
// selected camera and search text, then the cruise filter. Without the bloc the result is empty.
QStringList MotorTargetManage::listedIds() const
{
    QStringList ids;
    const QList<Target> targets = m_scope.targets ? m_scope.targets->state().targets : QList<Target> {};
    const std::int64_t camera = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    for (const Target& target : targetlist::listed(targets, camera, m_searchText)) {
        if (motortargets::passesCruiseFilter(target, m_path, m_point))
            ids << target.targetId;
    }
    return ids;
}

void MotorTargetManage::rebuildFilter()
{
    if (!m_filterSlot)
        return;
    // The J3 selector lives as long as the page and only receives the current values. The rest of
    // the method applies to J4, whose card is thrown away and built again, so that texts and
    // choices match the current targets.
    if (m_family == Family::j3) {
        if (m_j3Filter)
            updateJ3CruiseFilter(m_j3Filter, m_path, m_point);
        return;
    }
    // The old card is deleted at once, not later, so no signal handler of its boxes may still be
    // running. cruiseFilterLater() queues the choices to make sure of that.
    while (QLayoutItem* item = m_filterSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The boxes and the button went with the card. rebuildList() and fetchCruisePaths() test these
    // pointers, so none of them may be left dangling.
    m_pathBox = nullptr;
    m_pointBox = nullptr;
    m_moveButton = nullptr;
    const QList<Target> targets = m_scope.targets ? m_scope.targets->state().targets : QList<Target> {};
    QPointer<MotorTargetManage> self(this);
    const auto chosen = cruiseFilterLater(self);
    // The J4 cruise filter card.
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // 12 by 8 inside its 1 px border; its rows keep the style's spacing.
    auto* card = new KitCard(m_filter, 0, 8, -1);
    card->setObjectName(QStringLiteral("cruiseFilterCard"));
    QVBoxLayout* grid = card->body();
    grid->setContentsMargins(13, 9, 13, 9);
    auto* first = new QHBoxLayout;
    first->addWidget(iconLabel(targeticons::kRoute, style.primary, card));
    first->addWidget(new QLabel(t.motorCruiseLine(), card));
    m_pathBox = new QComboBox(card);
    m_pathBox->setObjectName(QStringLiteral("cruisePathBox"));
    shrinkableChoice(m_pathBox);
    // Has no data, unlike the paths below it; choosing it clears the path filter.
    m_pathBox->addItem(t.motorCruiseLineNotSelected());
    for (std::int64_t p : motortargets::pathChoices(targets))
        m_pathBox->addItem(t.motorPath() + QString::number(p), QVariant::fromValue<qlonglong>(p));
    // The filter path shows while a listed target lies on it.
    const QStringList listed = listedIds();
    // This affects the display only: with an empty list the box shows "not selected", while m_path
    // keeps its value and goes on filtering.
    const bool pathShown = m_path && !listed.isEmpty();
    m_pathBox->setCurrentIndex(
        pathShown ? std::max(0, m_pathBox->findData(QVariant::fromValue<qlonglong>(*m_path))) : 0);
    first->addWidget(m_pathBox, 1);
    grid->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(iconLabel(targeticons::kLocation, style.primary, card));
    second->addWidget(new QLabel(t.motorPointRow(), card));
    m_pointBox = new QComboBox(card);
    m_pointBox->setObjectName(QStringLiteral("cruisePointBox"));
    shrinkableChoice(m_pointBox);
    m_pointBox->addItem(t.motorPointNotSelected());
    // Points are offered only for a chosen path; before that the box holds just its first entry.
    if (m_path) {
        for (std::int64_t q : motortargets::pointChoices(targets, *m_path, true))
            m_pointBox->addItem(t.motorPointItem() + QString::number(q), QVariant::fromValue<qlonglong>(q));
    }
    // A point that is no longer offered gives -1 from findData(), which max() turns into 0, the
    // "not selected" row.
    m_pointBox->setCurrentIndex(
        m_point ? std::max(0, m_pointBox->findData(QVariant::fromValue<qlonglong>(*m_point))) : 0);
    second->addWidget(m_pointBox, 1);
    m_moveButton = new KitButton(KitButton::Kind::light, t.motorMove(), card);
    m_moveButton->setObjectName(QStringLiteral("cruiseMove"));
    m_moveButton->setEnabled(canMoveToPoint());
    connect(m_moveButton, &QPushButton::clicked, this, &MotorTargetManage::moveToCruisePoint);
    second->addWidget(m_moveButton);
    grid->addLayout(second);
    // The handlers use local pointers to these boxes, not the members, which are reset at the next
    // rebuild.
    QComboBox* paths = m_pathBox;
    QComboBox* points = m_pointBox;
    connect(paths, &QComboBox::activated, this, [paths, chosen] {
        const QVariant v = paths->currentData();
        // A new path always clears the point, since the old one belonged to another path. The
        // first row has no data and gives an empty path.
        chosen(v.isValid() ? std::optional<std::int64_t>(v.toLongLong()) : std::nullopt, std::nullopt);
    });
    connect(points, &QComboBox::activated, this, [this, points, chosen] {
        const QVariant q = points->currentData();
        // Keeps the page's path and changes the point alone.
        chosen(m_path, q.isValid() ? std::optional<std::int64_t>(q.toLongLong()) : std::nullopt);
    });
    m_filterSlot->addWidget(card);
}

// Builds filter and cards anew from the current target state. It is reached through
// scheduleRebuild() and from the language callback, and does nothing before the card column
// exists.
void MotorTargetManage::rebuildList()
{
    if (!m_cards)
        return;
    // An open drop-down of the filter card is not pulled away under the operator.
    const auto open = [](const QComboBox* box) { return box && box->view() && box->view()->isVisible(); };
    if (open(m_pathBox) || open(m_pointBox)) {
        // Tries again after 300 ms, and repeats this as long as a list is open, so the rebuild is
        // delayed but not lost. For J3 both pointers stay null and this never applies.
        QTimer::singleShot(300, this, [this] { scheduleRebuild(); });
        return;
    }
    clearCards();
    rebuildFilter();
    // One copy of the state serves all cards, so they agree with each other even if the bloc
    // changes meanwhile.
    const TargetState state = m_scope.targets ? m_scope.targets->state() : TargetState {};
    const QStringList ids = listedIds();
    const bool none = ids.isEmpty();
    m_emptyBox->setVisible(none);
    m_search->setVisible(!none);
    // The outer loop keeps the order and the filtering of listedIds(), the inner one finds the
    // target for each id and stops at the first match.
    for (const QString& id : ids) {
        for (const Target& target : state.targets) {
            if (target.targetId == id) {
                m_cards->addWidget(card(target, state));
                break;
            }
        }
    }
}

// J3 puts the id first and the tags after it. J4 puts the tags first and gives the name the
// remaining width.
void MotorTargetManage::addNameAndTags(QHBoxLayout* first, const Target& target, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    if (m_family == Family::j3) {
        first->addWidget(idLabel(target, card));
        // The role is normalised before the comparison; roles other than RP and CP get no tag.
        const QString role = normalizeTargetRole(target.role);
        if (role == QLatin1String("RP"))
            first->addWidget(targetTag(t.manageReferencePoint(), style.primary, card));
        else if (role == QLatin1String("CP"))
            first->addWidget(targetTag(t.motorControlPoint(), kControlPointText, kControlPointFill, card));
        if (target.selfAdaption)
            first->addWidget(targetTag(t.manageAdaptive(), style.success, card));
    } else {
        // J4 marks a reference point by the basePoint flag, where J3 goes by the role.
        if (target.basePoint)
            first->addWidget(targetTag(t.manageReferencePoint(), style.primary, card));
        if (target.selfAdaption)
            first->addWidget(targetTag(t.manageAdaptive(), style.success, card));
        auto* name = new QLabel(target.targetId, card);
        name->setObjectName(QStringLiteral("targetName"));
        name->setWordWrap(true);
        // Limits a long name to two lines so that the card height stays bounded: with a line
        // spacing of 16 the maximum is 34 pixels.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        first->addWidget(name, 1);
    }
}

// Adds one line for targets on a cruise path and nothing for the others. A transition from point 3
// to 4 shows "3->4" after the path; otherwise the target's own point is shown, if it has one.
void MotorTargetManage::addCardLines(QVBoxLayout* column, const Target& target, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    // The cruise line: the path, then the point or the transfer points.
    if (target.cruisingPath) {
        QString line = t.motorPath() + QStringLiteral(": ") + QString::number(*target.cruisingPath);
        const QList<std::int64_t> relation = target.transitionRelation.value_or(QList<std::int64_t> {});
        // A relation with fewer than two entries cannot name a start and an end, so it falls
        // through to the single point.
        if (target.transitionRelation && relation.size() >= 2)
            line += QStringLiteral("    ") + t.motorTransferPoint() + QStringLiteral(": ")
                + QString::number(relation.at(0)) + QStringLiteral("->") + QString::number(relation.at(1));
        else if (target.cruisingPoint)
            line += QStringLiteral("    ") + t.motorPointRow() + QStringLiteral(": ")
                + QString::number(*target.cruisingPoint);
        auto* cruise = new QLabel(line, card);
        cruise->setObjectName(QStringLiteral("cruiseLine"));
        column->addWidget(cruise);
    }
}

void MotorTargetManage::targetTapped(const QString& targetId)
{
    debugLog(QStringLiteral("选中标靶: ") + targetId);
    TargetManageBase::targetTapped(targetId);
}

void MotorTargetManage::scrollListToEnd()
{
    // After the next frame, over the scroll delay with an ease-out curve.
    QPointer<QScrollArea> scroll(m_listScroll);
    const int duration = static_cast<int>(m_delays.scroll.count());
    QTimer::singleShot(0, this, [scroll, duration] {
        // Nothing to scroll if the page has closed or another tab is shown.
        if (!scroll || !scroll->isVisible())
            return;
        QScrollBar* bar = scroll->verticalScrollBar();
        // The bar owns the animation, so it ends with the bar if the page closes during the
        // scroll; otherwise it deletes itself when done. No start value is set, so it begins at
        // the current position.
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The maximum is read when the timer fires, not when the scroll was asked for.
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Opens the editor on a new target with default values. Nothing is added to the target list here;
// the method returns null without the bloc.
TargetEditor* MotorTargetManage::createTarget()
{
    if (!m_scope.targets)
        return nullptr;
    // A 50 by 50 box centred on (320, 240): x runs from 295 to 345 and y from 215 to 265.
    const QRectF rect(QPointF(295, 215), QPointF(345, 265));
    QString id;
    std::int64_t camera = 0;
    // J4 generates the next id from the existing targets and uses the selected camera. J3 starts
    // with an empty id and camera 0.
    if (m_family == Family::j4) {
        id = motortargets::nextJ4TargetId(m_scope.targets->state().targets);
        camera = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    }
    Target target = Target::create(id, rect, id);
    target.cameraId = camera;
    target.targetModel = QStringLiteral("RA4");
    target.actualMeasureDistance = 50.0;
    target.heightDiff = 0.0;
    target.skipMeasurement = false;
    target.basePoint = false;
    target.selfAdaption = false;
    QPointer<MotorTargetManage> self(this);
    const bool j4 = m_family == Family::j4;
    // The editor reports back later, so the callback holds the page by QPointer and the generated
    // id by value. It scrolls to the end of the list first and then selects; for J3 only a saved
    // target with an id is selected.
    return TargetEditor::open(
        this, true, std::move(target), m_scope.targets, model(), [self, j4, id](std::optional<Target> saved) {
            if (!self)
                return;
            self->scrollListToEnd();
            if (!self->m_scope.targets)
                return;
            // J4 selects the generated id even when the editor was cancelled.
            if (j4)
                self->m_scope.targets->targetSelected(id);
            else if (saved && !saved->targetId.isEmpty())
                self->m_scope.targets->targetSelected(saved->targetId);
        });
}

TargetEditor* MotorTargetManage::openEditor(const QString& targetId)
{
    // Looked up again by id, because the target may have been removed since its card was built; in
    // that case no editor opens.
    const std::optional<Target> target = findTarget(targetId);
    if (!target)
        return nullptr;
    // Unlike createTarget(), editing an existing target neither scrolls the list nor changes the
    // selection afterwards, so the callback is empty.
    return TargetEditor::open(this, false, *target, m_scope.targets, model(), [](std::optional<Target>) {});
}

QWidget* createJ3TargetManagerPage(const DeviceScope& scope)
{
    // The page works on a sub-page scope derived from the device page's scope, while the wrapper
    // around it gets the original one.
    return wrapTargetManagerPage(scope, new J3TargetManage(scope.forSubPage()));
}

QWidget* createJ4TargetManagerPage(const DeviceScope& scope)
{
    return wrapTargetManagerPage(scope, new J4TargetManage(scope.forSubPage()));
}
