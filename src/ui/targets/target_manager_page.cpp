/*
 * Builds the target page of the fixed models on TargetManageBase: a column of ROI section,
 * operation row, tabs and card list, with a floating button to leave calibration.
 * rebuildOperations redoes the row, the tabs and the floating buttons, and rebuildList redoes the
 * cards from the current state. The selected tab, full screen and advanced mode together decide in
 * updateTabs what is visible. Initialization goes from a card or a batch dialog to m_viewModel,
 * followed by a request for new pictures. The blocs in m_scope are checked before use, with camera
 * 0 or an empty state as fallback.
 */
#include "ui/targets/target_manager_page.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_tabs.h"
#include "kit/kit_tag.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "model/target.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/targets/batch_dialogs.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/logic/target_list_rules.h"
#include "ui/targets/manage_page_scroll.h"
#include "ui/targets/target_card.h"
#include "ui/targets/target_editor.h"
#include "ui/targets/target_icons.h"

#include <nlohmann/json.hpp>

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// Builds the parts from top to bottom, then starts following the device, the settings and the
// language. That order matters: the handlers connected at the end use the selector, tabs and cards
// made before them.
M4RTargetManage::M4RTargetManage(DeviceScope scope, TargetListViewModel::Delays delays, QWidget* parent)
    : TargetManageBase(std::move(scope), Fallbacks {QStringLiteral("M4R"), 2}, Timings {delays}, parent)
{
    setObjectName(QStringLiteral("M4RTargetManage"));

    QVBoxLayout* column = managePageColumn(this).column;
    m_column = column;

    // The ROI section.
    addRoiSection(
        column,
        [this](QWidget* section) {
            MultiCameraROISelector::Inputs in;
            in.targets = m_scope.targets;
            in.device = m_scope.attributes;
            in.pictures = m_scope.pictures;
            in.api = &m_scope.settings().apiClient();
            for (int i : allCameras())
                in.cameraIds.append(i);
            // QWIDGETSIZE_MAX is Qt's own size limit, so the selector gets no tighter bound and
            // can grow with the page in full screen.
            in.maxSize = QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // Changes the selector reports need no action from this page.
            in.onChanged = [](const QList<RoiEntry>&) {};
            m_selector = new MultiCameraROISelector(in, section);
            return m_selector;
        },
        true);

    // The operation row.
    m_operations = new QWidget(this);
    column->addWidget(m_operations);

    // The tabs of advanced mode: the list or the factory calibration.
    m_tabs = newTabs(this, 2);
    // Set before the connect below, so choosing the first tab does not run selectTab while the
    // list area is still missing.
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &KitTabs::currentChanged, this, &M4RTargetManage::selectTab);
    column->addWidget(m_tabs);

    // The list.
    m_listArea = new QWidget(this);
    m_listArea->setMinimumHeight(kManageListMinimumHeight);
    auto* listColumn = new QVBoxLayout(m_listArea);
    listColumn->setContentsMargins(12, 4, 12, 8);
    addSearchField(m_listArea, listColumn);
    auto* cardsBody = new QWidget;
    m_cards = new QVBoxLayout(cardsBody);
    m_cards->setContentsMargins(0, 4, 0, 4);
    m_cards->setSpacing(8);
    QScrollArea* scroll = kitScrollArea(cardsBody, m_listArea);
    listColumn->addWidget(scroll, 1);
    // The scroll area and the empty label have the same stretch, and rebuildList shows one of them
    // at a time, so the visible one takes the whole space.
    listColumn->addWidget(newEmptyLabel(m_listArea), 1);
    column->addWidget(m_listArea, 1);
    // m_exitCalibration is still null in this first call, which is why rebuildOperations and
    // placeFloatingButtons test it.
    rebuildOperations();

    // A child of the page that is in no layout: rebuildOperations sets its size and
    // placeFloatingButtons its position.
    m_exitCalibration = new KitButton(KitButton::Kind::primary, QString(), this);
    m_exitCalibration->setObjectName(QStringLiteral("exitCalibration"));
    m_exitCalibration->setIcon(kitSvgIcon(targeticons::kLockOpen, kitColor(KitColor::onAccent), 18));
    m_exitCalibration->setMinimumHeight(40);
    // The button is visible only while calibration mode is on, so the toggle switches the mode
    // off.
    connect(m_exitCalibration, &QPushButton::clicked, this, [this] {
        if (m_scope.attributes)
            m_scope.attributes->updateFactoryCalibrationMode(!m_scope.attributes->state().isFactoryCalibrationMode);
    });

    followDevice();
    // The row, the tabs and the exit button depend on advanced(), so a change of the app settings
    // builds them again.
    if (AppConfigBloc* config = AppConfigBloc::instance())
        connect(config, &AppConfigBloc::stateChanged, this, [this] { rebuildOperations(); });
    // The exit button's text is set before rebuildOperations, because adjustSize there measures
    // the button with its new text. Cards take their texts when they are built, hence the
    // rebuildList.
    AppLocalizer::bind(this, [this] {
        retranslateList();
        m_exitCalibration->setText(AppL10n::current().manageExitCalibration());
        m_tabs->setTabText(0, AppL10n::current().manageTabTargets());
        m_tabs->setTabText(1, AppL10n::current().manageTabCalibration());
        rebuildOperations();
        rebuildList();
    });
}

M4RTargetManage::~M4RTargetManage() = default;

// Full screen needs no layout code of its own: rebuildOperations and updateTabs read m_fullScreen,
// which must already have its new value here.
void M4RTargetManage::applyFullScreen()
{
    rebuildOperations();
}

// Passes the current camera list on to the selector, which got its first list in the constructor.
// m_selector is used unchecked, so this must not run before the ROI section is built.
void M4RTargetManage::followCameras()
{
    QList<std::int64_t> cameras;
    for (int i : allCameras())
        cameras.append(i);
    m_selector->setCameraIds(cameras);
}

// The common refresh for a change of settings, language or full screen. It replaces the row's
// buttons, so a pointer to one of them should not be kept across a call.
void M4RTargetManage::rebuildOperations()
{
    if (!m_operations)
        return;
    rebuildOperationButtons(QStringLiteral("batchInitialize"));

    const bool calibration = m_scope.attributes && m_scope.attributes->state().isFactoryCalibrationMode;
    if (m_exitCalibration) {
        m_exitCalibration->setVisible(advanced() && calibration && !m_fullScreen);
        // No layout sizes this button, and placeFloatingButtons computes its position from its
        // width and height.
        m_exitCalibration->adjustSize();
    }
    updateTabs();
    updateFullScreenButton();
}

void M4RTargetManage::placeFloatingButtons()
{
    // The exit button floats at the page's lower right corner, over whatever scrolls under it.
    if (m_exitCalibration) {
        // Keeps a margin of 16 pixels: on a page of 400 by 700, a button of 140 by 40 goes to
        // (244, 644).
        m_exitCalibration->move(width() - m_exitCalibration->width() - 16, height() - m_exitCalibration->height() - 16);
        m_exitCalibration->raise();
    }
    TargetManageBase::placeFloatingButtons();
}

void M4RTargetManage::selectTab(int index)
{
    // Index 1 is the calibration tab; any other value falls back to the list, so m_selectedTab is
    // either 0 or 1.
    m_selectedTab = index == 1 ? 1 : 0;
    updateTabs();
}

// Derives visibility from three conditions without changing m_selectedTab. With tab 1 selected,
// leaving advanced mode or entering full screen hides the calibration tab, and undoing that shows
// it again, as a newly built one. In full screen the list is hidden too.
void M4RTargetManage::updateTabs()
{
    if (!m_tabs || !m_listArea)
        return;
    const bool factory = advanced() && m_selectedTab == 1 && !m_fullScreen;
    m_tabs->setVisible(advanced() && !m_fullScreen);
    // Does not report the index back; otherwise currentChanged would call selectTab, which calls
    // this method again.
    showTabIndex(m_selectedTab);
    m_listArea->setVisible(!factory && !m_fullScreen);
    showFactoryTab(factory, this, [this](FactoryTab* tab) {
        tab->setMinimumHeight(kManageListMinimumHeight);
        // Takes the place directly after the hidden list area, with the same stretch, so the
        // calibration fills the space the list had.
        m_column->insertWidget(m_column->indexOf(m_listArea) + 1, tab, 1);
    });
}

QMenu* M4RTargetManage::showSettingsMenu()
{
    // The panels call back after a save, when the page and its view model may be gone; the
    // QPointer is then null and the request is dropped.
    QPointer<TargetListViewModel> viewModel(m_viewModel.get());
    // After a save, fresh pictures of every camera (the light counts two cameras while the
    // attributes are not loaded, the camera panels those of the model).
    const QList<int> all = allCameras();
    QList<int> ofModel;
    const QString model = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->model.toUpper()
        : QString();
    for (int i = 0; i < DeviceSpec::getCameraCount(model); ++i)
        ofModel.append(i);
    // Makes a callback that owns its copy of the camera list, since the lists here end with this
    // method while the callback is kept in a panel.
    const auto picturesOf = [viewModel](QList<int> cameras) {
        return [viewModel, cameras] {
            if (viewModel)
                viewModel->picturesLater(cameras);
        };
    };
    SettingsActions actions;
    actions.light = [this, done = picturesOf(all)] {
        openDeviceView(deviceviews::lightSettings, SettingsPanelArg {this, m_scope, done});
    };
    actions.camera = [this, done = picturesOf(ofModel)] {
        // Read when the entry is chosen, not when the menu opens, so the panel starts at the
        // camera selected at that moment.
        const int selected = m_scope.attributes ? static_cast<int>(m_scope.attributes->state().selectedCameraId) : 0;
        openDeviceView(deviceviews::cameraSettings, CameraSettingsArg {this, m_scope, selected, done});
    };
    actions.watermark = [this, done = picturesOf(ofModel)] {
        openDeviceView(deviceviews::watermarkSettings, SettingsPanelArg {this, m_scope, done});
    };
    return popupSettingsMenu(actions);
}

BatchOperationDialog* M4RTargetManage::showBatchInitializeDialog()
{
    if (!m_scope.targets)
        return nullptr;
    QPointer<M4RTargetManage> self(this);
    // The leading :: picks the free function from the batch dialogs; without it the name would
    // resolve to this method, which takes no arguments.
    return ::showBatchInitializeDialog(
        this, m_scope.targets->state().targets, m_scope.targets, [self](const QStringList& ids) {
            if (!self || !self->m_viewModel)
                return;
            self->m_viewModel->initializeTargets(ids);
            // The chosen targets can belong to different cameras, so pictures of all cameras are
            // requested, unlike in initializeTarget.
            self->m_viewModel->picturesLater(self->allCameras());
        });
}

BatchOperationDialog* M4RTargetManage::showBatchDebugDialog()
{
    if (!m_scope.targets)
        return nullptr;
    QPointer<M4RTargetManage> self(this);
    // The dialog gets the target list as it is now. The chosen ids go to the view model's test
    // run, and no pictures are requested here.
    return ::showBatchDebugDialog(this, m_scope.targets->state().targets, [self](const QStringList& ids) {
        if (self && self->m_viewModel)
            self->m_viewModel->debugTargets(ids);
    });
}

// Throws all cards away and builds them again from one copy of the state. Without a target bloc
// the state is empty and the page shows the empty label.
void M4RTargetManage::rebuildList()
{
    if (!m_cards)
        return;
    clearCards();
    const TargetState state = m_scope.targets ? m_scope.targets->state() : TargetState {};
    // Looks at all targets of the device, before the filter by camera and search text. A search
    // without a match therefore keeps the search field visible, so that the text can still be
    // changed.
    const bool none = state.targets.isEmpty();
    m_empty->setVisible(none);
    m_search->setVisible(!none);
    // Climbs from the cards' body to the scroll area's viewport and then to the scroll area
    // itself. Another widget between them would make this hide the wrong one.
    m_cards->parentWidget()->parentWidget()->parentWidget()->setVisible(!none);
    const std::int64_t camera = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    const QDateTime now = QDateTime::currentDateTime();
    std::optional<qint64> nextChange;
    for (const Target& target : targetlist::listed(state.targets, camera, m_searchText)) {
        m_cards->addWidget(card(target, state));
        const auto started = state.initializingTargets.constFind(target.targetId);
        if (started != state.initializingTargets.constEnd()) {
            // Finds the running initialization that ends first; those already past their time are
            // skipped. With 4000 ms and 1500 ms left, nextChange becomes 1500 and the list is
            // rebuilt after 1550 ms. The extra 50 ms put the rebuild past the limit, and that
            // rebuild sets the timer for the other one.
            const qint64 left = now.msecsTo(started->addMSecs(targetlist::kInitializingMs));
            if (left > 0 && (!nextChange || left < *nextChange))
                nextChange = left;
        }
    }
    m_cards->addStretch();
    if (nextChange) // an initialisation stops counting as running: show its button again
        QTimer::singleShot(*nextChange + 50, this, [this] { scheduleRebuild(); });
}

void M4RTargetManage::addNameAndTags(QHBoxLayout* first, const Target& target, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    first->addWidget(idLabel(target, card));
    if (target.basePoint)
        first->addWidget(targetTag(t.manageReferencePoint(), style.primary, card));
    if (target.selfAdaption)
        first->addWidget(targetTag(t.manageAdaptive(), style.success, card));
}

// Shows a chip without a click action while the initialization runs, so it cannot be started twice
// from the card. In every other state there is a button whose text tells the last result and which
// starts a new run.
void M4RTargetManage::addCardButtons(QLayout* buttons, const Target& target, const TargetState& state, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // A copy for the click handlers, which run long after the target reference has ended.
    const QString id = target.targetId;
    const targetlist::InitStatus status = targetlist::initStatus(state, target, QDateTime::currentDateTime());
    if (status == targetlist::InitStatus::initializing) {
        auto* running = new KitStatusChip(KitStatusChip::Icon::hourglass, t.manageInitializing(), style.success, true);
        running->setObjectName(QStringLiteral("initializing"));
        buttons->addWidget(running);
    } else {
        using IS = targetlist::InitStatus;
        const QString text = status == IS::failed ? t.manageInitFailed()
            : status == IS::succeeded             ? t.manageInitSucceeded()
            : status == IS::initialized           ? t.manageInitialized()
                                                  : t.manageInitialization();
        auto* init
            = new KitButton(status == IS::failed ? KitButton::Kind::light : KitButton::Kind::success, text, card);
        init->setObjectName(QStringLiteral("initialize"));
        // The single arg fills both places of %1, giving text and border the same warning colour.
        if (status == IS::failed)
            init->setStyleSheet(QStringLiteral("color:%1;border-color:%1;").arg(style.warning.name()));
        // The texts are fetched at the click, in the language of that moment. The answer comes
        // later, when a rebuild may have removed the card, so the callback holds the page and the
        // id, not the button.
        connect(init, &QPushButton::clicked, this, [this, id] {
            const AppL10n& l = AppL10n::current();
            QPointer<M4RTargetManage> self(this);
            KitDialog* dialog = KitDialog::confirm(
                this, l.manageInitialization(), l.manageInitQuestion(id), [self, id](bool confirmed) {
                    if (confirmed && self)
                        self->initializeTarget(id);
                });
            if (dialog && dialog->confirmButton())
                dialog->confirmButton()->setText(l.manageInitialization());
        });
        buttons->addWidget(init);
    }
}

// Returns null when there is no target bloc or the id is no longer listed, for instance after a
// deletion; callers must expect that.
TargetEditor* M4RTargetManage::openEditor(const std::optional<QString>& targetId)
{
    if (!m_scope.targets)
        return nullptr;
    Target target;
    if (targetId) {
        const std::optional<Target> listed = findTarget(*targetId);
        if (!listed)
            return nullptr;
        target = *listed;
    } else {
        // A new target: a 50 by 50 view rectangle in the middle, on the shown camera.
        target = Target::create(QString(), QRectF(QPointF(295, 215), QPointF(345, 265)), QString());
        target.cameraId = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
        target.targetModel = QStringLiteral("RA4");
        target.actualMeasureDistance = 50;
        target.heightDiff = 0;
    }
    const QString model = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->model
        : QStringLiteral("M4R");
    const bool create = !targetId.has_value();
    QPointer<M4RTargetManage> self(this);
    // A newly created target becomes the selected one once it is saved with an id. Editing leaves
    // the selection as it is, and a cancelled editor without a saved target does nothing.
    return TargetEditor::open(
        this, create, std::move(target), m_scope.targets, model, [self, create](std::optional<Target> saved) {
            if (!self || !create || !saved || saved->targetId.isEmpty() || !self->m_scope.targets)
                return;
            self->m_scope.targets->targetSelected(saved->targetId);
        });
}

void M4RTargetManage::initializeTarget(const QString& targetId)
{
    if (!m_viewModel)
        return;
    // The initialization is requested before the pictures, and just for the selected camera, whose
    // targets the list shows.
    m_viewModel->initializeTargets({targetId});
    const int camera = m_scope.attributes ? static_cast<int>(m_scope.attributes->state().selectedCameraId) : 0;
    // Runs on after the page has closed: the request belongs to the device page.
    m_viewModel->picturesLater({camera});
}

// The manager gets the sub-page form of the scope and the default delays, while the wrapper gets
// the scope as passed in.
QWidget* createFixedTargetManagerPage(const DeviceScope& scope)
{
    return wrapTargetManagerPage(scope, new M4RTargetManage(scope.forSubPage()));
}
