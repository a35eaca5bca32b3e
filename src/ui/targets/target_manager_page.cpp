#include "ui/targets/target_manager_page.h"

#include "app/device_page/home_app_bar.h"
#include "app/device_page/neighbour_views.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_tabs.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "model/target.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/targets/batch_dialogs.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/manage_page_scroll.h"
#include "ui/targets/status_chip.h"
#include "ui/targets/target_card.h"
#include "ui/targets/target_editor.h"
#include "ui/targets/target_icons.h"
#include "ui/targets/target_list_rules.h"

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

namespace {

constexpr int kRoiSectionHeight = 270;
constexpr int kSettingsMenuWidth = 248;
} // namespace

M4RTargetManage::M4RTargetManage(DeviceScope scope, TargetListViewModel::Delays delays, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_delays(delays)
{
    setObjectName(QStringLiteral("M4RTargetManage"));
    if (m_scope.targets)
        m_viewModel = std::make_unique<TargetListViewModel>(*m_scope.targets, m_scope.settings().apiClient(), delays);

    QVBoxLayout* column = managePageColumn(this).column;
    m_column = column;

    // The ROI section.
    m_roiSection = new QWidget(this);
    m_roiSection->setFixedHeight(kRoiSectionHeight);
    auto* roiColumn = new QVBoxLayout(m_roiSection);
    roiColumn->setContentsMargins(0, 0, 0, 0);
    MultiCameraROISelector::Inputs in;
    in.targets = m_scope.targets;
    in.device = m_scope.attributes;
    in.pictures = m_scope.pictures;
    in.api = &m_scope.settings().apiClient();
    for (int i = 0; i < cameraCount(); ++i)
        in.cameraIds.append(i);
    in.maxSize = QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    in.onChanged = [](const QList<RoiEntry>&) {};
    m_selector = new MultiCameraROISelector(in, m_roiSection);
    roiColumn->addWidget(m_selector);
    m_fullScreenButton = new QToolButton(m_roiSection);
    m_fullScreenButton->setObjectName(QStringLiteral("fullScreen"));
    m_fullScreenButton->setFixedSize(32, 32);
    m_fullScreenButton->setIcon(kitSvgIcon(targeticons::kFullScreen, Qt::white, 20));
    m_fullScreenButton->setIconSize(QSize(20, 20));
    m_fullScreenButton->setStyleSheet(
        QStringLiteral("QToolButton{background:rgba(0,0,0,128);color:white;border:none;border-radius:16px;}"));
    connect(m_fullScreenButton, &QToolButton::clicked, this, [this] { setFullScreen(!m_fullScreen); });
    pinToTopRight(m_fullScreenButton, 8, [this] { return m_fullScreen ? 8 : 18; });
    column->addWidget(m_roiSection);

    // The operation row.
    m_operations = new QWidget(this);
    column->addWidget(m_operations);

    // The tabs of advanced mode: the list or the factory calibration.
    m_tabs = new KitTabs(this);
    m_tabs->setObjectName(QStringLiteral("manageTabs"));
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &KitTabs::currentChanged, this, &M4RTargetManage::selectTab);
    column->addWidget(m_tabs);

    // The list.
    m_listArea = new QWidget(this);
    m_listArea->setMinimumHeight(kManageListMinimumHeight);
    auto* listColumn = new QVBoxLayout(m_listArea);
    listColumn->setContentsMargins(12, 4, 12, 8);
    m_search = new QLineEdit(m_listArea);
    m_search->setObjectName(QStringLiteral("targetSearch"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        scheduleRebuild();
    });
    listColumn->addWidget(m_search);
    auto* scroll = new QScrollArea(m_listArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* cardsBody = new QWidget;
    m_cards = new QVBoxLayout(cardsBody);
    m_cards->setContentsMargins(0, 4, 0, 4);
    m_cards->setSpacing(8);
    scroll->setWidget(cardsBody);
    listColumn->addWidget(scroll, 1);
    m_empty = new QLabel(m_listArea);
    m_empty->setObjectName(QStringLiteral("noTarget"));
    static_cast<QLabel*>(m_empty)->setAlignment(Qt::AlignCenter);
    listColumn->addWidget(m_empty, 1);
    column->addWidget(m_listArea, 1);
    rebuildOperations();

    m_exitCalibration = new KitButton(KitButton::Kind::primary, QString(), this);
    m_exitCalibration->setObjectName(QStringLiteral("exitCalibration"));
    m_exitCalibration->setIcon(kitSvgIcon(targeticons::kLockOpen, Qt::white, 18));
    m_exitCalibration->setMinimumHeight(40);
    connect(m_exitCalibration, &QPushButton::clicked, this, [this] {
        if (m_scope.attributes)
            m_scope.attributes->updateFactoryCalibrationMode(!m_scope.attributes->state().isFactoryCalibrationMode);
    });

    if (m_scope.targets)
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { scheduleRebuild(); });
    if (m_scope.attributes)
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, &M4RTargetManage::onDevice);
    if (AppConfigBloc* config = AppConfigBloc::instance())
        connect(config, &AppConfigBloc::stateChanged, this, [this] { rebuildOperations(); });
    AppLocalizer::bind(this, [this] {
        m_search->setPlaceholderText(AppL10n::current().manageSearchHint());
        static_cast<QLabel*>(m_empty)->setText(AppL10n::current().manageNoTarget());
        m_exitCalibration->setText(AppL10n::current().manageExitCalibration());
        m_tabs->setTabText(0, AppL10n::current().manageTabTargets());
        m_tabs->setTabText(1, AppL10n::current().manageTabCalibration());
        rebuildOperations();
        rebuildList();
    });
}

M4RTargetManage::~M4RTargetManage() = default;

QString M4RTargetManage::title() const
{
    QString model = QStringLiteral("M4R");
    if (m_scope.attributes && m_scope.attributes->state().deviceAttribute)
        model = m_scope.attributes->state().deviceAttribute->model;
    return AppL10n::current().manageTitle() + QStringLiteral("-") + model;
}

int M4RTargetManage::cameraCount() const
{
    if (!m_scope.attributes || !m_scope.attributes->state().deviceAttribute)
        return 2;
    return DeviceSpec::getCameraCount(m_scope.attributes->state().deviceAttribute->model.toUpper());
}

void M4RTargetManage::setFullScreen(bool on)
{
    m_fullScreen = on;
    m_operations->setVisible(!on);
    if (HomeAppBar* bar = appBar())
        bar->setVisible(!on);
    m_roiSection->setMinimumHeight(0);
    m_roiSection->setMaximumHeight(on ? QWIDGETSIZE_MAX : kRoiSectionHeight);
    if (!on)
        m_roiSection->setFixedHeight(kRoiSectionHeight);
    rebuildOperations();
}

void M4RTargetManage::handleBack()
{
    if (m_fullScreen) {
        setFullScreen(false);
        return;
    }
    m_scope.settings().pop();
}

void M4RTargetManage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void M4RTargetManage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        event->accept();
        setFullScreen(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

HomeAppBar* M4RTargetManage::appBar() const
{
    // The sub-page that holds the page has the app bar as a sibling.
    return parentWidget() ? parentWidget()->findChild<HomeAppBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void M4RTargetManage::onDevice(const WyDeviceState& state)
{
    // The title names the model once the attributes are read.
    if (HomeAppBar* bar = appBar())
        bar->setTitle(title());
    if (state.errorMessage) {
        if (state.errorMessage != m_lastError && isVisible())
            KitToast::show(this, *state.errorMessage);
        m_lastError = state.errorMessage;
    }
    QList<std::int64_t> cameras;
    for (int i = 0; i < cameraCount(); ++i)
        cameras.append(i);
    m_selector->setCameraIds(cameras);
    rebuildOperations();
    scheduleRebuild();
}

void M4RTargetManage::scheduleRebuild()
{
    // The list is rebuilt after the current event: a card's own tap may be what changed
    // the state, and the card must outlive its event handler.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildPending = false;
            rebuildList();
        },
        Qt::QueuedConnection);
}

void M4RTargetManage::rebuildOperations()
{
    if (!m_operations)
        return;
    const AppL10n& t = AppL10n::current();
    // The group on the left scrolls sideways when the page is narrow; "Add" stays.
    const OperationRow operations = rebuildOperationRow(m_operations);
    QHBoxLayout* outer = operations.outer;
    QWidget* groupBody = operations.body;
    QHBoxLayout* row = operations.row;
    const bool calibration = m_scope.attributes && m_scope.attributes->state().isFactoryCalibrationMode;
    const WyDeviceStatus status = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->wyDeviceStatus
        : WyDeviceStatus::idle;

    auto* init = new KitButton(KitButton::Kind::light, t.manageInitialization(), groupBody);
    init->setObjectName(QStringLiteral("batchInitialize"));
    connect(init, &QPushButton::clicked, this, &M4RTargetManage::showBatchInitializeDialog);
    row->addWidget(init);
    const targetlist::StateButton which = targetlist::stateButton(status, calibration);
    using SB = targetlist::StateButton;
    const QString stateText = which == SB::stopMeasuring ? t.manageStopMeasuring()
        : which == SB::stopTesting                       ? t.manageStopTesting()
        : which == SB::calibrationTesting                ? t.manageCalibrationTesting()
                                                         : t.manageTest();
    auto* state = new KitButton(
        which == SB::stopMeasuring ? KitButton::Kind::primary : KitButton::Kind::danger, stateText, groupBody);
    state->setObjectName(QStringLiteral("stateButton"));
    if (which == SB::stopMeasuring || which == SB::stopTesting) {
        const bool testing = which == SB::stopTesting;
        connect(state, &QPushButton::clicked, this, [this, testing] { stopMeasuring(this, m_scope, testing); });
    } else if (which == SB::calibrationTesting) {
        connect(state, &QPushButton::clicked, this, [this] { runCalibrationTest(); });
    } else {
        connect(state, &QPushButton::clicked, this, &M4RTargetManage::showBatchDebugDialog);
    }
    m_stateButton = state;
    row->addWidget(state);
    auto* setting = new KitButton(KitButton::Kind::light, t.manageSetting(), groupBody);
    setting->setObjectName(QStringLiteral("settingsMenu"));
    connect(setting, &QPushButton::clicked, this, &M4RTargetManage::showSettingsMenu);
    m_settingButton = setting;
    row->addWidget(setting);
    row->addStretch();
    operations.finish();
    auto* add = new KitButton(KitButton::Kind::primary, QStringLiteral("+ ") + t.manageAdd(), m_operations);
    add->setObjectName(QStringLiteral("addTarget"));
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    outer->addWidget(add, 0, Qt::AlignTop);

    const bool advanced = AppConfigBloc::instance() && AppConfigBloc::instance()->state().advancedMode.value_or(false);
    if (m_exitCalibration) {
        m_exitCalibration->setVisible(advanced && calibration && !m_fullScreen);
        m_exitCalibration->adjustSize();
    }
    updateTabs();
    m_fullScreenButton->setIcon(
        kitSvgIcon(m_fullScreen ? targeticons::kExitFullScreen : targeticons::kFullScreen, Qt::white, 20));
    placeFloatingButtons();
}

void M4RTargetManage::placeFloatingButtons()
{
    // The exit button floats at the page's lower right corner, over whatever scrolls under it.
    if (m_exitCalibration) {
        m_exitCalibration->move(width() - m_exitCalibration->width() - 16, height() - m_exitCalibration->height() - 16);
        m_exitCalibration->raise();
    }
    m_fullScreenButton->move(m_roiSection->width() - m_fullScreenButton->width() - 8, m_fullScreen ? 8 : 18);
    m_fullScreenButton->raise();
}

void M4RTargetManage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The floating buttons follow the window's size, which may change at any time.
    placeFloatingButtons();
}

void M4RTargetManage::selectTab(int index)
{
    m_selectedTab = index == 1 ? 1 : 0;
    updateTabs();
}

void M4RTargetManage::updateTabs()
{
    if (!m_tabs || !m_listArea)
        return;
    const bool advanced = AppConfigBloc::instance() && AppConfigBloc::instance()->state().advancedMode.value_or(false);
    const bool factory = advanced && m_selectedTab == 1 && !m_fullScreen;
    m_tabs->setVisible(advanced && !m_fullScreen);
    if (m_tabs->currentIndex() != m_selectedTab) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_selectedTab);
    }
    m_listArea->setVisible(!factory && !m_fullScreen);
    if (factory && !m_factoryTab) {
        // A new tab each time it is shown: its history lasts while it is shown.
        m_factoryTab = new FactoryTab(m_scope, this);
        m_factoryTab->setMinimumHeight(kManageListMinimumHeight);
        m_column->insertWidget(m_column->indexOf(m_listArea) + 1, m_factoryTab, 1);
    } else if (!factory && m_factoryTab) {
        m_factoryTab->hide();
        m_factoryTab->deleteLater();
        m_factoryTab = nullptr;
    }
}

QMenu* M4RTargetManage::showSettingsMenu()
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const bool advanced = AppConfigBloc::instance() && AppConfigBloc::instance()->state().advancedMode.value_or(false);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("settingsMenuPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kSettingsMenuWidth);
    QPointer<TargetListViewModel> viewModel(m_viewModel.get());
    // After a save, fresh pictures of every camera (the light counts two cameras while the
    // attributes are not loaded, the camera panels those of the model).
    QList<int> all;
    for (int i = 0; i < cameraCount(); ++i)
        all.append(i);
    QList<int> ofModel;
    const QString model = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->model.toUpper()
        : QString();
    for (int i = 0; i < DeviceSpec::getCameraCount(model); ++i)
        ofModel.append(i);
    const auto picturesOf = [viewModel](QList<int> cameras) {
        return [viewModel, cameras] {
            if (viewModel)
                viewModel->picturesLater(cameras);
        };
    };
    QAction* light = menu->addAction(kitSvgIcon(targeticons::kLight, style.text, 20), t.manageLightSettings());
    light->setObjectName(QStringLiteral("menuLight"));
    connect(
        light, &QAction::triggered, this, [this, done = picturesOf(all)] { openLightSettings(this, m_scope, done); });
    QAction* camera = menu->addAction(kitSvgIcon(targeticons::kCamera, style.text, 20), t.manageCameraSettings());
    camera->setObjectName(QStringLiteral("menuCamera"));
    connect(camera, &QAction::triggered, this, [this, done = picturesOf(ofModel)] {
        const int selected = m_scope.attributes ? static_cast<int>(m_scope.attributes->state().selectedCameraId) : 0;
        openSettingCamera(this, m_scope, selected, done);
    });
    if (advanced) {
        QAction* watermark
            = menu->addAction(kitSvgIcon(targeticons::kPalette, style.text, 20), t.manageWatermarkSettings());
        watermark->setObjectName(QStringLiteral("menuWatermark"));
        connect(watermark, &QAction::triggered, this,
            [this, done = picturesOf(ofModel)] { openWatermarkSettings(this, m_scope, done); });
    }
    QWidget* anchor = m_settingButton ? static_cast<QWidget*>(m_settingButton) : this;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

BatchOperationDialog* M4RTargetManage::showBatchInitializeDialog()
{
    if (!m_scope.targets)
        return nullptr;
    QPointer<M4RTargetManage> self(this);
    return ::showBatchInitializeDialog(
        this, m_scope.targets->state().targets, m_scope.targets, [self](const QStringList& ids) {
            if (!self || !self->m_viewModel)
                return;
            self->m_viewModel->initializeTargets(ids);
            QList<int> cameras;
            for (int i = 0; i < self->cameraCount(); ++i)
                cameras.append(i);
            self->m_viewModel->picturesLater(cameras);
        });
}

BatchOperationDialog* M4RTargetManage::showBatchDebugDialog()
{
    if (!m_scope.targets)
        return nullptr;
    QPointer<M4RTargetManage> self(this);
    return ::showBatchDebugDialog(this, m_scope.targets->state().targets, [self](const QStringList& ids) {
        if (self && self->m_viewModel)
            self->m_viewModel->debugTargets(ids);
    });
}

void M4RTargetManage::runCalibrationTest()
{
    if (!m_scope.attributes)
        return;
    const WyDeviceState& state = m_scope.attributes->state();
    // With the picture after it, the test belongs to the device page.
    m_scope.pageCalls().run(
        [&] { ::runCalibrationTest(this, m_scope, state.selectedCameraId, state.calibrationRect); });
}

void M4RTargetManage::rebuildList()
{
    if (!m_cards)
        return;
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TargetState state = m_scope.targets ? m_scope.targets->state() : TargetState {};
    const bool none = state.targets.isEmpty();
    m_empty->setVisible(none);
    m_search->setVisible(!none);
    m_cards->parentWidget()->parentWidget()->parentWidget()->setVisible(!none);
    const std::int64_t camera = m_scope.attributes ? m_scope.attributes->state().selectedCameraId : 0;
    const QDateTime now = QDateTime::currentDateTime();
    std::optional<qint64> nextChange;
    for (const Target& target : targetlist::listed(state.targets, camera, m_searchText)) {
        m_cards->addWidget(card(target, state));
        const auto started = state.initializingTargets.constFind(target.targetId);
        if (started != state.initializingTargets.constEnd()) {
            const qint64 left = now.msecsTo(started->addMSecs(targetlist::kInitializingMs));
            if (left > 0 && (!nextChange || left < *nextChange))
                nextChange = left;
        }
    }
    m_cards->addStretch();
    if (nextChange) // an initialisation stops counting as running: show its button again
        QTimer::singleShot(*nextChange + 50, this, [this] { scheduleRebuild(); });
}

QWidget* M4RTargetManage::card(const Target& target, const TargetState& state)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const bool selected = state.selectedTargetId == target.targetId;
    TargetCard* card = newTargetCard(target, selected);
    const QString id = target.targetId;
    card->onTap = [this, id] {
        if (m_scope.targets)
            m_scope.targets->targetSelected(id);
    };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    auto* name = new QLabel(QStringLiteral("ID: ") + target.targetId, card);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    first->addWidget(name);
    if (target.basePoint)
        first->addWidget(targetTag(t.manageReferencePoint(), style.primary, card));
    if (target.selfAdaption)
        first->addWidget(targetTag(t.manageAdaptive(), style.success, card));
    first->addStretch();
    if (selected) {
        auto* check = new QLabel(QStringLiteral("✔"), card);
        check->setStyleSheet(QStringLiteral("color:%1;").arg(style.brand.name()));
        first->addWidget(check);
    }
    column->addLayout(first);

    addTargetTagLine(column, target, card);
    addLastInitBox(column, target, card);

    QLayout* buttons = addCardButtonRow(column, card);
    auto* ref = new KitButton(KitButton::Kind::light, target.basePoint ? t.manageUnsetRef() : t.manageSetRef(), card);
    ref->setObjectName(QStringLiteral("refPoint"));
    connect(ref, &QPushButton::clicked, this, [this, id, base = target.basePoint] {
        const AppL10n& l = AppL10n::current();
        QPointer<M4RTargetManage> self(this);
        KitDialog::confirm(this, base ? l.manageUnsetRef() : l.manageSetRef(),
            base ? l.manageUnsetRefQuestion(id) : l.manageSetRefQuestion(id), [self, id](bool confirmed) {
                if (confirmed && self)
                    self->toggleReferencePoint(id);
            });
    });
    buttons->addWidget(ref);
    auto* setting = new KitButton(KitButton::Kind::light, t.manageSetting(), card);
    setting->setObjectName(QStringLiteral("targetSetting"));
    connect(setting, &QPushButton::clicked, this, [this, id] { openEditor(id); });
    buttons->addWidget(setting);

    const targetlist::InitStatus status = targetlist::initStatus(state, target, QDateTime::currentDateTime());
    if (status == targetlist::InitStatus::initializing) {
        auto* running = new StatusChip(StatusChip::Icon::hourglass, t.manageInitializing(), style.success, true);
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
        if (status == IS::failed)
            init->setStyleSheet(QStringLiteral("color:%1;border-color:%1;").arg(style.warning.name()));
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
    auto* remove = new KitButton(KitButton::Kind::danger, t.manageDelete(), card);
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QPushButton::clicked, this, [this, id] {
        const AppL10n& l = AppL10n::current();
        QPointer<M4RTargetManage> self(this);
        KitDialog* dialog
            = KitDialog::confirm(this, l.manageDelete(), l.manageDeleteQuestion(id), [self, id](bool confirmed) {
                  if (confirmed && self)
                      self->deleteTarget(id);
              });
        if (dialog && dialog->confirmButton()) {
            dialog->confirmButton()->setText(l.manageDelete());
            dialog->confirmButton()->setKind(KitButton::Kind::danger);
        }
    });
    buttons->addWidget(remove);
    return card;
}

TargetEditor* M4RTargetManage::openEditor(const std::optional<QString>& targetId)
{
    if (!m_scope.targets)
        return nullptr;
    Target target;
    if (targetId) {
        const QList<Target>& list = m_scope.targets->state().targets;
        const auto it
            = std::find_if(list.begin(), list.end(), [&targetId](const Target& t) { return t.targetId == *targetId; });
        if (it == list.end())
            return nullptr;
        target = *it;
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
    return TargetEditor::open(
        this, create, std::move(target), m_scope.targets, model, [self, create](std::optional<Target> saved) {
            if (!self || !create || !saved || saved->targetId.isEmpty() || !self->m_scope.targets)
                return;
            self->m_scope.targets->targetSelected(saved->targetId);
        });
}

void M4RTargetManage::toggleReferencePoint(const QString& targetId)
{
    if (!m_scope.targets)
        return;
    for (const Target& t : m_scope.targets->state().targets) {
        if (t.targetId == targetId) {
            Target changed = t;
            changed.basePoint = !t.basePoint;
            m_scope.targets->targetUpdated(changed);
            return;
        }
    }
}

void M4RTargetManage::initializeTarget(const QString& targetId)
{
    if (!m_viewModel)
        return;
    m_viewModel->initializeTargets({targetId});
    const int camera = m_scope.attributes ? static_cast<int>(m_scope.attributes->state().selectedCameraId) : 0;
    // Runs on after the page has closed: the request belongs to the device page.
    m_viewModel->picturesLater({camera});
}

void M4RTargetManage::deleteTarget(const QString& targetId)
{
    if (m_scope.targets)
        m_scope.targets->targetDeleted(targetId);
}

QWidget* createFixedTargetManagerPage(const DeviceScope& scope)
{
    auto* body = new M4RTargetManage(scope.forSubPage());
    QPointer<M4RTargetManage> page(body);
    QWidget* wrapped = createDeviceSubPage(
        scope, [page] { return page ? page->title() : QString(); }, body);
    wrapped->setObjectName(QStringLiteral("M4RTargetManage"));
    body->setObjectName(QStringLiteral("M4RTargetManageBody"));
    return wrapped;
}
