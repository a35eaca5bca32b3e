#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/targets/logic/target_list_view_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FactoryTab;
class HomeAppBar;
class KitButton;
class KitTabs;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TargetCard;
struct Target;
struct TargetState;
struct WyDeviceState;

// What the target managers of every model have in common: the ROI section with its
// full-screen button, the operation row, the search field and the list of cards with
// their confirmed actions, the calibration tab's lifetime, the title and the back
// gesture. A page supplies its own section contents, tabs and cards.
class TargetManageBase : public QWidget {
    Q_OBJECT
public:
    // What the page shows while the device's attributes are not loaded.
    struct Fallbacks {
        QString titleModel; // after "Target management-"
        int cameraCount = 1;
    };
    // The page's waits (tests shorten them).
    struct Timings {
        TargetListViewModel::Delays list {};
        std::chrono::milliseconds afterCalibrationTest {200}; // the picture after it
    };

    ~TargetManageBase() override;

    // "Target management-" and the device's model (the fallback while it is not loaded).
    QString title() const;
    // The camera count the page offers (the fallback while the attributes are not loaded).
    int cameraCount() const;

    // The calibration tab while it is shown.
    FactoryTab* factoryTab() const { return m_factoryTab; }
    virtual void selectTab(int index) = 0;

    // The ROI section fills the page (only a page with the full-screen button).
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    // A back gesture: in full screen it returns to the normal layout and stays on the
    // page; otherwise it returns to the device page.
    void handleBack();

    // The operation row's settings menu, at its "Setting" button.
    virtual QMenu* showSettingsMenu() = 0;

    // A card's confirmed actions.
    void toggleReferencePoint(const QString& targetId);
    void deleteTarget(const QString& targetId);

protected:
    TargetManageBase(DeviceScope scope, Fallbacks fallbacks, Timings timings, QWidget* parent);

    // The mouse's back button is a back gesture; Escape leaves full screen.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // What the page does on top of the common steps.
    virtual void rebuildList() = 0;
    virtual void rebuildOperations() = 0;
    // The selector follows the device's cameras.
    virtual void followCameras() = 0;
    virtual void applyFullScreen() = 0;
    virtual void placeFloatingButtons();
    // A card's tap selects its target.
    virtual void targetTapped(const QString& targetId);
    // A card's "Setting".
    virtual void editTarget(const QString& targetId) = 0;

    static bool advanced();
    QList<int> allCameras() const;
    HomeAppBar* appBar() const;
    // The listed target with that id, none when it is not listed.
    std::optional<Target> findTarget(const QString& targetId) const;

    // The ROI section at the top of `column`: the widget `selector` builds in it and, when
    // `withFullScreen`, the floating full-screen button at its top right. Returns the
    // selector.
    QWidget* addRoiSection(QVBoxLayout* column, const std::function<QWidget*(QWidget*)>& selector, bool withFullScreen);
    // The full-screen button's icon and place after a change of the layout.
    void updateFullScreenButton();

    // The operation row, built again: "Initialization" (named `initializeName`), the
    // state button, the page's setting buttons and, staying in view, "Add".
    void rebuildOperationButtons(const QString& initializeName);
    // What the row's "Initialization", "Test" (the state button outside measuring and
    // calibration) and "Add" open.
    virtual void initializeFromRow() = 0;
    virtual void testFromRow() = 0;
    virtual void addFromRow() = 0;
    // The row's setting buttons: "Setting", which opens the settings menu.
    virtual void addSettingButtons(QWidget* body, QHBoxLayout* row);
    // The calibration test of the selected camera's calibration rectangle.
    void runCalibrationTest();
    // The settings menu's entries: light, camera and, in advanced mode, watermark.
    struct SettingsActions {
        std::function<void()> light;
        std::function<void()> camera;
        std::function<void()> watermark;
    };
    QMenu* popupSettingsMenu(const SettingsActions& actions);

    // The tabs above the list, `count` of them with their texts set later; a tap selects.
    KitTabs* newTabs(QWidget* parent, int count);
    // Shows `index` in the tabs without reporting it back.
    void showTabIndex(int index);
    // The calibration tab is built each time it is shown (its history lasts while it is
    // shown) and goes when hidden; `place` puts a new one into the page.
    void showFactoryTab(bool shown, QWidget* parent, const std::function<void(FactoryTab*)>& place);

    // The search field and the empty-list label of the list.
    void addSearchField(QWidget* parent, QVBoxLayout* column);
    QLabel* newEmptyLabel(QWidget* parent);
    void retranslateList();
    void clearCards();
    // After the current event: a card's own tap may be what changed the state, and the
    // card must outlive its event handler.
    void scheduleRebuild();
    // The page follows the targets and the device's attributes.
    void followDevice();

    // A card of the list: the first row with the page's name and tags, the tag line, the
    // page's lines, the last initialisation and the buttons "Set/Unset Ref. Point",
    // "Setting", the page's buttons and "Delete". Its tap selects the target.
    QWidget* card(const Target& target, const TargetState& state);
    virtual void addNameAndTags(QHBoxLayout* first, const Target& target, QWidget* card) = 0;
    virtual void addCardLines(QVBoxLayout* column, const Target& target, QWidget* card);
    virtual void addCardButtons(QLayout* buttons, const Target& target, const TargetState& state, QWidget* card);
    // Whether "Set/Unset Ref. Point" asks first.
    virtual bool confirmsReferencePoint() const { return true; }
    // The bold "ID: ..." name of a card.
    QLabel* idLabel(const Target& target, QWidget* card);

    DeviceScope m_scope;
    std::unique_ptr<TargetListViewModel> m_viewModel;
    QWidget* m_roiSection = nullptr;
    QToolButton* m_fullScreenButton = nullptr;
    QWidget* m_operations = nullptr;
    QPointer<QPushButton> m_settingButton;
    KitTabs* m_tabs = nullptr;
    QPointer<FactoryTab> m_factoryTab;
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QLabel* m_empty = nullptr;
    QString m_searchText;
    bool m_fullScreen = false;

private:
    void onDevice(const WyDeviceState& state);
    void addReferenceButton(QLayout* buttons, const Target& target, QWidget* card);
    void addSettingButton(QLayout* buttons, const QString& targetId, QWidget* card);
    void addDeleteButton(QLayout* buttons, const QString& targetId, QWidget* card);

    Fallbacks m_fallbacks;
    std::chrono::milliseconds m_afterCalibrationTest;
    std::optional<QString> m_lastError;
    bool m_rebuildPending = false;
};

// The page `body` inside the device page's sub-page with its app bar; the sub-page takes
// the body's object name, the body that name with "Body".
QWidget* wrapTargetManagerPage(const DeviceScope& scope, TargetManageBase* body);
