/*
 * Builds and runs the common part of the target manager pages: the picture section with its
 * full-screen toggle, the operation row, the settings menu, the tabs and the target cards. A
 * change to a target goes from a card's button to the TargetBloc; the bloc's stateChanged comes
 * back through the connections of followDevice, and scheduleRebuild then has the list built anew.
 * The section, search field, empty label and tabs are created by separate calls, which must come
 * before the methods that update them. The blocs in m_scope may be null and are checked before
 * use.
 */
#include "ui/targets/target_manage_base.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_l10n.h"
#include "app/settings/app_config_bloc.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_tabs.h"
#include "kit/kit_text.h"
#include "kit/kit_toast.h"
#include "model/device_spec.h"
#include "model/target.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/logic/target_list_rules.h"
#include "ui/targets/manage_page_scroll.h"
#include "ui/targets/target_card.h"
#include "ui/targets/target_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used when the section is built and again when full screen ends, so that the page returns to the
// same layout.
constexpr int kRoiSectionHeight = 270;
constexpr int kSettingsMenuWidth = 248;

} // namespace

TargetManageBase::TargetManageBase(DeviceScope scope, Fallbacks fallbacks, Timings timings, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_fallbacks(std::move(fallbacks))
    , m_afterCalibrationTest(timings.afterCalibrationTest)
{
    // Reads m_scope because the parameter has been moved from. Without a TargetBloc there is no
    // list to model, and m_viewModel stays null.
    if (m_scope.targets)
        m_viewModel
            = std::make_unique<TargetListViewModel>(*m_scope.targets, m_scope.settings().apiClient(), timings.list);
}

TargetManageBase::~TargetManageBase() = default;

// The model read from the device replaces the fallback as soon as the attributes are there.
// onDevice calls this again for a new device state, so the app bar catches up.
QString TargetManageBase::title() const
{
    QString model = m_fallbacks.titleModel;
    if (m_scope.attributes && m_scope.attributes->state().deviceAttribute)
        model = m_scope.attributes->state().deviceAttribute->model;
    return AppL10n::current().manageTitle() + QStringLiteral("-") + model;
}

// Until the attributes are read the count is the page's fallback, so it can change once they
// arrive. The model is put in upper case for the lookup, which makes the case of the device's
// answer irrelevant.
int TargetManageBase::cameraCount() const
{
    if (!m_scope.attributes || !m_scope.attributes->state().deviceAttribute)
        return m_fallbacks.cameraCount;
    return DeviceSpec::getCameraCount(m_scope.attributes->state().deviceAttribute->model.toUpper());
}

// Cameras are numbered from 0: a count of 2 gives 0 and 1, a count of 0 an empty list.
QList<int> TargetManageBase::allCameras() const
{
    QList<int> cameras;
    for (int i = 0; i < cameraCount(); ++i)
        cameras.append(i);
    return cameras;
}

// False as well when there is no config bloc or the mode has not been set.
bool TargetManageBase::advanced()
{
    return AppConfigBloc::instance() && AppConfigBloc::instance()->state().advancedMode.value_or(false);
}

// Null while the page has no parent or the parent has no app bar, so callers test the result. The
// search covers direct children only and cannot pick up a bar nested deeper.
HomeAppBar* TargetManageBase::appBar() const
{
    // The sub-page that holds the page has the app bar as a sibling.
    return parentWidget() ? parentWidget()->findChild<HomeAppBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Returns a copy, which stays valid when the bloc replaces its list. The result is empty without a
// bloc or when no target has this id.
std::optional<Target> TargetManageBase::findTarget(const QString& targetId) const
{
    if (!m_scope.targets)
        return std::nullopt;
    const QList<Target>& list = m_scope.targets->state().targets;
    const auto it
        = std::find_if(list.begin(), list.end(), [&targetId](const Target& t) { return t.targetId == targetId; });
    if (it == list.end())
        return std::nullopt;
    return *it;
}

// ---- The ROI section and full screen -------------------------------------------------

QWidget* TargetManageBase::addRoiSection(
    QVBoxLayout* column, const std::function<QWidget*(QWidget*)>& selector, bool withFullScreen)
{
    // The section is the parent of both the selector's widget and the button, so the button can
    // float over the picture in the section's own coordinates.
    m_roiSection = new QWidget(this);
    m_roiSection->setFixedHeight(kRoiSectionHeight);
    auto* roiColumn = new QVBoxLayout(m_roiSection);
    roiColumn->setContentsMargins(0, 0, 0, 0);
    QWidget* shown = selector(m_roiSection);
    roiColumn->addWidget(shown);
    // Without this button m_fullScreenButton stays unset, and setFullScreen,
    // updateFullScreenButton and placeFloatingButtons then do nothing.
    if (withFullScreen) {
        m_fullScreenButton = new QToolButton(m_roiSection);
        m_fullScreenButton->setObjectName(QStringLiteral("fullScreen"));
        m_fullScreenButton->setFixedSize(32, 32);
        m_fullScreenButton->setIconSize(QSize(20, 20));
        kitOverlayButtonStyle(m_fullScreenButton, 16);
        connect(m_fullScreenButton, &QToolButton::clicked, this, [this] { setFullScreen(!m_fullScreen); });
        // The top distance is passed as a function because it depends on the mode: 18 normally, 8
        // in full screen. placeFloatingButtons uses the same margins, so change both together.
        pinToTopRight(m_fullScreenButton, 8, [this] { return m_fullScreen ? 8 : 18; });
        m_fullScreenButton->setIcon(kitSvgIcon(targeticons::kFullScreen, kitColor(KitColor::onAccent), 20));
    }
    column->addWidget(m_roiSection);
    return shown;
}

// Picks the icon from m_fullScreen, so it must run after the flag has changed. The button is
// placed again because its top distance depends on the flag too.
void TargetManageBase::updateFullScreenButton()
{
    if (!m_fullScreenButton)
        return;
    m_fullScreenButton->setIcon(kitSvgIcon(
        m_fullScreen ? targeticons::kExitFullScreen : targeticons::kFullScreen, kitColor(KitColor::onAccent), 20));
    placeFloatingButtons();
}

void TargetManageBase::placeFloatingButtons()
{
    if (!m_fullScreenButton)
        return;
    // The button is in no layout and is placed by hand: in a section 400 wide, a button of 32 gets
    // x = 400 - 32 - 8 = 360.
    m_fullScreenButton->move(m_roiSection->width() - m_fullScreenButton->width() - 8, m_fullScreen ? 8 : 18);
    // The picture is a sibling of the button and would cover it if it were higher in the stacking
    // order.
    m_fullScreenButton->raise();
}

void TargetManageBase::setFullScreen(bool on)
{
    // Only a page with the full-screen button has full screen.
    if (!m_fullScreenButton)
        return;
    // Set first, since the button's position and icon, handleBack and the Escape key all go by
    // this flag.
    m_fullScreen = on;
    m_operations->setVisible(!on);
    if (HomeAppBar* bar = appBar())
        bar->setVisible(!on);
    // setFixedHeight sets the minimum and the maximum alike, so both must be released before the
    // section can grow. On the way back setFixedHeight pins them to 270 again.
    m_roiSection->setMinimumHeight(0);
    m_roiSection->setMaximumHeight(on ? QWIDGETSIZE_MAX : kRoiSectionHeight);
    if (!on)
        m_roiSection->setFixedHeight(kRoiSectionHeight);
    // Comes last, so that it finds the flag, the visibility and the height limits already in their
    // new state.
    applyFullScreen();
}

// Goes back one step at a time: the first call in full screen only leaves that mode, the next one
// leaves the page.
void TargetManageBase::handleBack()
{
    if (m_fullScreen) {
        setFullScreen(false);
        return;
    }
    m_scope.settings().pop();
}

// The mouse's back button acts like the back command. The event is accepted so that it does not
// travel on to the parent widget.
void TargetManageBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        event->accept();
        handleBack();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Escape only ends full screen. Outside that mode it goes to QWidget like other keys and does not
// close the page.
void TargetManageBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_fullScreen) {
        event->accept();
        setFullScreen(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TargetManageBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The floating buttons follow the window's size, which may change at any time.
    placeFloatingButtons();
}

// ---- The operation row and the settings menu ----------------------------------------

void TargetManageBase::rebuildOperationButtons(const QString& initializeName)
{
    // The row is built anew rather than updated, so texts, colours and click handlers match the
    // current language and device state. Without attributes the device counts as idle and not in
    // calibration mode.
    const AppL10n& t = AppL10n::current();
    // The group on the left scrolls sideways when the page is narrow; "Add" stays.
    const OperationRow operations = rebuildOperationRow(m_operations);
    QWidget* groupBody = operations.body;
    QHBoxLayout* row = operations.row;
    const bool calibration = m_scope.attributes && m_scope.attributes->state().isFactoryCalibrationMode;
    const WyDeviceStatus status = m_scope.attributes && m_scope.attributes->state().deviceAttribute
        ? m_scope.attributes->state().deviceAttribute->wyDeviceStatus
        : WyDeviceStatus::idle;

    auto* init = new KitButton(KitButton::Kind::light, t.manageInitialization(), groupBody);
    init->setObjectName(initializeName);
    connect(init, &QPushButton::clicked, this, [this] { initializeFromRow(); });
    row->addWidget(init);

    using SB = targetlist::StateButton;
    // Text, colour and click handler below all follow from this one value, so a new case must be
    // added to each of them. A value other than the three named ones gets the test button.
    const SB which = targetlist::stateButton(status, calibration);
    const QString stateText = which == SB::stopMeasuring ? t.manageStopMeasuring()
        : which == SB::stopTesting                       ? t.manageStopTesting()
        : which == SB::calibrationTesting                ? t.manageCalibrationTesting()
                                                         : t.manageTest();
    auto* state = new KitButton(
        which == SB::stopMeasuring ? KitButton::Kind::primary : KitButton::Kind::danger, stateText, groupBody);
    state->setObjectName(QStringLiteral("stateButton"));
    if (which == SB::stopMeasuring || which == SB::stopTesting) {
        const bool testing = which == SB::stopTesting;
        // "testing" is captured by value: the handler keeps the case found when the button was
        // made, and a new status needs a rebuilt row.
        connect(state, &QPushButton::clicked, this, [this, testing] {
            openDeviceView(deviceviews::stopMeasuring, StopMeasuringArg {this, m_scope, testing});
        });
    } else if (which == SB::calibrationTesting) {
        connect(state, &QPushButton::clicked, this, [this] { runCalibrationTest(); });
    } else {
        connect(state, &QPushButton::clicked, this, [this] { testFromRow(); });
    }
    row->addWidget(state);

    addSettingButtons(groupBody, row);
    row->addStretch();
    // Called once the group has its buttons and the stretch. "Add" then goes into the outer
    // layout, which keeps it out of the scrolling group.
    operations.finish();
    auto* add = new KitButton(KitButton::Kind::primary, QStringLiteral("+ ") + t.manageAdd(), m_operations);
    add->setObjectName(QStringLiteral("addTarget"));
    connect(add, &QPushButton::clicked, this, [this] { addFromRow(); });
    operations.outer->addWidget(add, 0, Qt::AlignTop);
}

void TargetManageBase::runCalibrationTest()
{
    // The camera and the calibration rectangle come from the device state, so without attributes
    // there is nothing to test with.
    if (!m_scope.attributes)
        return;
    const WyDeviceState& state = m_scope.attributes->state();
    // With the picture after it, the test belongs to the device page.
    m_scope.pageCalls().run([&] {
        ::runCalibrationTest(this, m_scope, state.selectedCameraId, state.calibrationRect, m_afterCalibrationTest);
    });
}

void TargetManageBase::addSettingButtons(QWidget* body, QHBoxLayout* row)
{
    auto* setting = new KitButton(KitButton::Kind::light, AppL10n::current().manageSetting(), body);
    setting->setObjectName(QStringLiteral("settingsMenu"));
    connect(setting, &QPushButton::clicked, this, [this] { showSettingsMenu(); });
    // Remembered as the anchor for popupSettingsMenu. A rebuilt row makes a new button and
    // replaces this pointer.
    m_settingButton = setting;
    row->addWidget(setting);
}

QMenu* TargetManageBase::popupSettingsMenu(const SettingsActions& actions)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("settingsMenuPopup"));
    // The menu deletes itself when it closes, so the returned pointer must not be kept beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kSettingsMenuWidth);
    QAction* light = menu->addAction(kitSvgIcon(targeticons::kLight, style.text, 20), t.manageLightSettings());
    light->setObjectName(QStringLiteral("menuLight"));
    connect(light, &QAction::triggered, this, actions.light);
    QAction* camera = menu->addAction(kitSvgIcon(targeticons::kCamera, style.text, 20), t.manageCameraSettings());
    camera->setObjectName(QStringLiteral("menuCamera"));
    connect(camera, &QAction::triggered, this, actions.camera);
    // Checked when the menu opens, so a change of the advanced mode shows the next time.
    if (advanced()) {
        QAction* watermark
            = menu->addAction(kitSvgIcon(targeticons::kPalette, style.text, 20), t.manageWatermarkSettings());
        watermark->setObjectName(QStringLiteral("menuWatermark"));
        connect(watermark, &QAction::triggered, this, actions.watermark);
    }
    // The cast gives both branches one type, as a button and a page pointer have no common one.
    // Without a button the menu opens below the page's own rectangle.
    QWidget* anchor = m_settingButton ? static_cast<QWidget*>(m_settingButton) : this;
    // popup returns at once, unlike exec, so the caller gets the menu while it is still open.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

// ---- Tabs ----------------------------------------------------------------------------

KitTabs* TargetManageBase::newTabs(QWidget* parent, int count)
{
    // The tabs start without text; the caller has to label them, which also lets a change of
    // language reuse them.
    auto* tabs = new KitTabs(parent);
    tabs->setObjectName(QStringLiteral("manageTabs"));
    for (int i = 0; i < count; ++i)
        tabs->addTab(QString());
    return tabs;
}

void TargetManageBase::showTabIndex(int index)
{
    if (m_tabs->currentIndex() != index) {
        // Blocks the signals of the tab bar, so that a change made by code does not run the
        // handlers meant for a click on a tab.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
}

// Can be called repeatedly: it acts only when the wanted state differs from the present one.
// "place" runs only for a newly made tab and puts it into the page.
void TargetManageBase::showFactoryTab(bool shown, QWidget* parent, const std::function<void(FactoryTab*)>& place)
{
    if (shown && !m_factoryTab) {
        m_factoryTab = new FactoryTab(m_scope, parent);
        place(m_factoryTab);
    } else if (!shown && m_factoryTab) {
        // deleteLater waits for the event loop, so the tab is hidden at once. Clearing the pointer
        // lets a later call with "shown" build a new tab.
        m_factoryTab->hide();
        m_factoryTab->deleteLater();
        m_factoryTab = nullptr;
    }
}

// ---- The list ------------------------------------------------------------------------

void TargetManageBase::addSearchField(QWidget* parent, QVBoxLayout* column)
{
    m_search = new QLineEdit(parent);
    m_search->setObjectName(QStringLiteral("targetSearch"));
    m_search->setClearButtonEnabled(true);
    // The text is kept in m_searchText for the next rebuild; the list is not filtered here.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        scheduleRebuild();
    });
    column->addWidget(m_search);
}

// Stores the label for retranslateList but leaves it to the caller to put it into a layout.
QLabel* TargetManageBase::newEmptyLabel(QWidget* parent)
{
    m_empty = new QLabel(parent);
    m_empty->setObjectName(QStringLiteral("noTarget"));
    m_empty->setAlignment(Qt::AlignCenter);
    return m_empty;
}

// Needs both addSearchField and newEmptyLabel to have run, as neither pointer is checked.
void TargetManageBase::retranslateList()
{
    m_search->setPlaceholderText(AppL10n::current().manageSearchHint());
    m_empty->setText(AppL10n::current().manageNoTarget());
}

void TargetManageBase::clearCards()
{
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so both
    // are deleted. The widgets go at once; this must not run inside a click handler of one of the
    // cards.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Merges requests: if targets, device and search text change before the event loop runs again, the
// first call queues a rebuild and the other two return here. The delay also lets a card's click
// handler finish before the list is rebuilt.
void TargetManageBase::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a change made during rebuildList can queue
            // another one.
            m_rebuildPending = false;
            rebuildList();
        },
        Qt::QueuedConnection);
}

// Call it once, since a second call would connect the handlers twice. It reacts to later changes
// only and does not apply the current state.
void TargetManageBase::followDevice()
{
    if (m_scope.targets)
        connect(m_scope.targets, &TargetBloc::stateChanged, this, [this] { scheduleRebuild(); });
    if (m_scope.attributes)
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this,
            [this](const WyDeviceState& state) { onDevice(state); });
}

void TargetManageBase::onDevice(const WyDeviceState& state)
{
    // The title names the model once the attributes are read.
    if (HomeAppBar* bar = appBar())
        bar->setTitle(title());
    // A message that equals the last one is not shown again, as states can carry the same error
    // repeatedly. One that arrives while the page is hidden is recorded without a toast.
    if (state.errorMessage) {
        if (state.errorMessage != m_lastError && isVisible())
            KitToast::show(this, *state.errorMessage);
        m_lastError = state.errorMessage;
    }
    followCameras();
    rebuildOperations();
    scheduleRebuild();
}

// ---- Cards ---------------------------------------------------------------------------

void TargetManageBase::targetTapped(const QString& targetId)
{
    if (m_scope.targets)
        m_scope.targets->targetSelected(targetId);
}

QWidget* TargetManageBase::card(const Target& target, const TargetState& state)
{
    const bool selected = state.selectedTargetId == target.targetId;
    TargetCard* card = newTargetCard(target, selected);
    // Copies the id, because the card outlives the reference to the target that was passed in.
    card->onTap = [this, id = target.targetId] { targetTapped(id); };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    addNameAndTags(first, target, card);
    first->addStretch();
    if (selected) {
        auto* check = new QLabel(QStringLiteral("✔"), card);
        kit::setTextColor(check, KitResources::style().brand);
        first->addWidget(check);
    }
    column->addLayout(first);
    addTargetTagLine(column, target, card);
    addCardLines(column, target, card);
    addLastInitBox(column, target, card);

    // The order of these calls is the order of the buttons: reference, setting, those of
    // addCardButtons, delete.
    QLayout* buttons = addCardButtonRow(column, card);
    addReferenceButton(buttons, target, card);
    addSettingButton(buttons, target.targetId, card);
    addCardButtons(buttons, target, state, card);
    addDeleteButton(buttons, target.targetId, card);
    return card;
}

// Empty here; card calls it between the tag line and the box of the last initialization.
void TargetManageBase::addCardLines(QVBoxLayout*, const Target&, QWidget*)
{
}

// Empty here; card calls it between the setting and the delete button.
void TargetManageBase::addCardButtons(QLayout*, const Target&, const TargetState&, QWidget*)
{
}

QLabel* TargetManageBase::idLabel(const Target& target, QWidget* card)
{
    auto* name = new QLabel(QStringLiteral("ID: ") + target.targetId, card);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    return name;
}

void TargetManageBase::addReferenceButton(QLayout* buttons, const Target& target, QWidget* card)
{
    const AppL10n& t = AppL10n::current();
    auto* ref = new KitButton(KitButton::Kind::light, target.basePoint ? t.manageUnsetRef() : t.manageSetRef(), card);
    ref->setObjectName(QStringLiteral("refPoint"));
    // The id and the reference state are copied when the card is built. The state only words the
    // question; toggleReferencePoint looks the target up again by its id.
    connect(ref, &QPushButton::clicked, this, [this, id = target.targetId, base = target.basePoint] {
        if (!confirmsReferencePoint()) {
            toggleReferencePoint(id);
            return;
        }
        const AppL10n& l = AppL10n::current();
        // The page can be closed while the dialog is open; the QPointer is then null and the
        // answer is dropped.
        QPointer<TargetManageBase> self(this);
        KitDialog::confirm(this, base ? l.manageUnsetRef() : l.manageSetRef(),
            base ? l.manageUnsetRefQuestion(id) : l.manageSetRefQuestion(id), [self, id](bool confirmed) {
                if (confirmed && self)
                    self->toggleReferencePoint(id);
            });
    });
    buttons->addWidget(ref);
}

void TargetManageBase::addSettingButton(QLayout* buttons, const QString& targetId, QWidget* card)
{
    auto* setting = new KitButton(KitButton::Kind::light, AppL10n::current().manageSetting(), card);
    setting->setObjectName(QStringLiteral("targetSetting"));
    connect(setting, &QPushButton::clicked, this, [this, targetId] { editTarget(targetId); });
    buttons->addWidget(setting);
}

void TargetManageBase::addDeleteButton(QLayout* buttons, const QString& targetId, QWidget* card)
{
    auto* remove = new KitButton(KitButton::Kind::danger, AppL10n::current().manageDelete(), card);
    remove->setObjectName(QStringLiteral("delete"));
    connect(remove, &QPushButton::clicked, this, [this, id = targetId] {
        const AppL10n& l = AppL10n::current();
        QPointer<TargetManageBase> self(this);
        KitDialog* dialog
            = KitDialog::confirm(this, l.manageDelete(), l.manageDeleteQuestion(id), [self, id](bool confirmed) {
                  if (confirmed && self)
                      self->deleteTarget(id);
              });
        // The dialog is changed after it was made: its confirm button gets the word for delete and
        // the danger colour in place of the defaults.
        if (dialog && dialog->confirmButton()) {
            dialog->confirmButton()->setText(l.manageDelete());
            dialog->confirmButton()->setKind(KitButton::Kind::danger);
        }
    });
    buttons->addWidget(remove);
}

// Flips the value found in the bloc's present list, false to true or true to false. An id that is
// no longer there changes nothing.
void TargetManageBase::toggleReferencePoint(const QString& targetId)
{
    if (!m_scope.targets)
        return;
    for (const Target& t : m_scope.targets->state().targets) {
        if (t.targetId == targetId) {
            // The list belongs to the bloc, so a copy is changed and handed over as an update.
            Target changed = t;
            changed.basePoint = !t.basePoint;
            m_scope.targets->targetUpdated(changed);
            // Leaves the loop at once, as the update may replace the list being walked.
            return;
        }
    }
}

void TargetManageBase::deleteTarget(const QString& targetId)
{
    if (m_scope.targets)
        m_scope.targets->targetDeleted(targetId);
}

// Puts the page into a device sub-page and returns the outer widget, which is the one to show.
QWidget* wrapTargetManagerPage(const DeviceScope& scope, TargetManageBase* body)
{
    // The title function can outlive the page, so it holds a QPointer and gives an empty title
    // once the page is gone.
    QPointer<TargetManageBase> page(body);
    QWidget* wrapped = createDeviceSubPage(
        scope, [page] { return page ? page->title() : QString(); }, body);
    // The outer widget takes over the page's name before the page gets its suffix: "manager"
    // becomes "manager" outside and "managerBody" inside. In the other order both would carry the
    // suffix.
    wrapped->setObjectName(body->objectName());
    body->setObjectName(body->objectName() + QStringLiteral("Body"));
    return wrapped;
}
