/*
 * Sends the device page's requests for other areas' views to one shared table of functions, and
 * builds a local substitute wherever the table's entry is empty. The entry is looked up at the
 * moment of the call, so a view registered later is used from the next call on, while widgets
 * already built stay as they are. The substitutes are popups, full pages with an app bar, or
 * widgets for the caller to place. Names travel as functions instead of strings, because the
 * language bindings ask for them again after each language change.
 */
#include "app/device_page/neighbour_views.h"

#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_cell.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "kit/popup_wrap.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the note for `name` in a popup handed the anchor's top-level window, so a small button can
// serve as anchor. Without an anchor nothing opens.
void openPlaceholderPopup(QWidget* anchor, const ViewName& name)
{
    if (!anchor) {
        return;
    }
    auto* popup = new PopupWrap(name(), createNotAvailableNote(name), {}, 420, anchor->window());
    // Deleting the popup on close also ends the binding below, which lives as long as the popup;
    // otherwise closed popups would pile up and still be retitled at each language change.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The constructor got the title as a fixed string, so the binding has to set it again. `name`
    // is captured by copy because the binding outlives this call.
    AppLocalizer::bind(popup, [popup, name] { popup->setTitle(name()); });
    popup->open();
}

// The switch has no default, so compilers can warn when a new family is added without a case here.
// The fixed family leaves the switch and takes the final return.
QString targetManagerTitle(TargetManagerFamily family)
{
    const AppL10n& t = AppL10n::current();
    switch (family) {
    case TargetManagerFamily::motorisedSingleCamera:
        return t.targetManagerJ3Family();
    case TargetManagerFamily::motorisedTwoCameras:
        return t.targetManagerJ4Family();
    case TargetManagerFamily::fixed:
        break;
    }
    return t.targetManagerFixedModels();
}

} // namespace

// The table is built on the first call, so an area may register before anything else here has run.
// The reference is mutable: registration writes into the same object that the functions below
// read.
NeighbourViews& neighbourViews()
{
    static NeighbourViews views;
    return views;
}

// The note belongs to `parent`; without one the caller owns it until it is put into a layout or
// given a parent.
QWidget* createNotAvailableNote(const ViewName& name, QWidget* parent)
{
    auto* note = new QLabel(parent);
    // The binding applies the text at once, so the note is filled before it is returned. It ends
    // with the note, so the raw pointer captured here cannot outlive its target.
    AppLocalizer::bind(note, [note, name] { note->setText(AppL10n::current().notAvailableYet(name())); });
    note->setObjectName(QStringLiteral("notAvailableNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setMinimumHeight(80);
    // palette() gives a reference to the current palette, so a copy is changed and set back.
    // WindowText is the role a label draws its text with.
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
    note->setPalette(pal);
    return note;
}

// The page is returned without a parent, so the caller takes ownership. `body` must not be null;
// it moves under the page and is deleted with it.
QWidget* createDeviceSubPage(const DeviceScope& scope, const ViewName& title, QWidget* body)
{
    auto* page = new QWidget();
    // A plain child widget does not paint its own background by default; without this the Window
    // colour set below would not show and the parent would shine through.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, KitResources::style().background);
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new HomeAppBar(scope.forSubPage(), title(), true, page);
    AppLocalizer::bind(bar, [bar, title] { bar->setTitle(title()); });
    column->addWidget(bar);
    body->setParent(page);
    // The stretch of 1 gives the body all the height the app bar leaves, as the bar was added with
    // stretch 0.
    column->addWidget(body, 1);
    return page;
}

void startMeasure(QWidget* anchor, const DeviceScope& scope)
{
    // An empty std::function tests false, and calling it would throw std::bad_function_call, so
    // each entry is tested before use. The reference avoids copying the function and its captures.
    if (const auto& supplied = neighbourViews().startMeasure) {
        supplied(anchor, scope);
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().startMeasureName(); });
}

// `testing` matters only to a supplied view; the substitute shows the same popup for either value.
void stopMeasuring(QWidget* anchor, const DeviceScope& scope, bool testing)
{
    if (const auto& supplied = neighbourViews().stopMeasuring) {
        supplied(anchor, scope, testing);
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().stopMeasurementButton(); });
}

void showMeasurementSchedulePanel(QWidget* anchor, const DeviceScope& scope)
{
    if (const auto& supplied = neighbourViews().showMeasurementSchedulePanel) {
        supplied(anchor, scope);
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().scheduleTitle(); });
}

QWidget* createMeasurementSync(const DeviceScope& scope)
{
    if (const auto& supplied = neighbourViews().createMeasurementSync) {
        return supplied(scope);
    }
    // This note has no parent, so the caller must place it or delete it.
    return createNotAvailableNote([] { return AppL10n::current().measurementSyncName(); });
}

QWidget* createMeasurementExport(const DeviceScope& scope)
{
    if (const auto& supplied = neighbourViews().createMeasurementExport) {
        return supplied(scope);
    }
    return createNotAvailableNote([] { return AppL10n::current().measurementExportName(); });
}

// The substitute tab has two groups of cells: the first calls functions of this file directly, the
// second reports its key through `navigate` and leaves opening the page to the caller.
QWidget* createSettingTab(const DeviceScope& scope, std::function<void(QString)> navigate)
{
    if (const auto& supplied = neighbourViews().createSettingTab) {
        return supplied(scope, std::move(navigate));
    }
    auto* tab = new QWidget();
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(createNotAvailableNote([] { return AppL10n::current().deviceSettingsName(); }, tab));
    // The measurement entries of the settings list.
    const std::pair<QString, ViewName> actions[] = {
        {QStringLiteral("timedMeasurement"), [] { return AppL10n::current().scheduleTitle(); }},
        {QStringLiteral("stopMeasurement"), [] { return AppL10n::current().stopMeasurementButton(); }},
    };
    for (const auto& [key, title] : actions) {
        auto* cell = new KitCell(QString(), tab);
        // `title = title` copies the function out of the local array, which is gone once this
        // function returns, while the binding runs again on later language changes. It also avoids
        // capturing a structured binding directly, which C++17 does not allow.
        AppLocalizer::bind(cell, [cell, title = title] { cell->setTitle(title()); });
        cell->setObjectName(key);
        cell->setArrow(true);
        cell->setClickable(true);
        // Settled here as a bool, so the click handler does not need to keep the key and compare
        // it on each click.
        const bool schedule = key == QLatin1String("timedMeasurement");
        // With `tab` as the context object the connection ends when the tab is destroyed, so the
        // captured pointer is not used after that. The scope is copied, since the caller's
        // reference may be gone by the time of a click.
        QObject::connect(cell, &KitCell::clicked, tab, [tab, scope, schedule] {
            if (schedule) {
                showMeasurementSchedulePanel(tab, scope);
            } else {
                stopMeasuring(tab, scope);
            }
        });
        column->addWidget(cell);
    }
    // The settings items that open the device page's sub-pages.
    const std::pair<QString, ViewName> items[] = {
        {QStringLiteral("targetManage"), [] { return AppL10n::current().targetManageName(); }},
        {QStringLiteral("viewImage"), [] { return AppL10n::current().imageTitle(); }},
        {QStringLiteral("otaUpdate"), [] { return AppL10n::current().otaUpdateName(); }},
        {QStringLiteral("fusionManage"), [] { return AppL10n::current().fusionManageName(); }},
    };
    for (const auto& [key, title] : items) {
        auto* cell = new KitCell(QString(), tab);
        AppLocalizer::bind(cell, [cell, title = title] { cell->setTitle(title()); });
        cell->setObjectName(key);
        cell->setArrow(true);
        cell->setClickable(true);
        // Clicking the third cell, for example, calls navigate("otaUpdate"). An empty `navigate`
        // is tolerated: the cells are still shown, and a click does nothing.
        QObject::connect(cell, &KitCell::clicked, tab, [navigate, key = key] {
            if (navigate) {
                navigate(key);
            }
        });
        column->addWidget(cell);
    }
    // Takes up the spare height, so the cells stay together at the top instead of spreading over
    // the tab.
    column->addStretch(1);
    return tab;
}

QWidget* createOtaUpdatePage(const DeviceScope& scope)
{
    if (const auto& supplied = neighbourViews().createOtaUpdatePage) {
        return supplied(scope);
    }
    // One function serves both the app bar's title and the note, so the two change language
    // together.
    const ViewName name = [] { return AppL10n::current().otaUpdateName(); };
    return createDeviceSubPage(scope, name, createNotAvailableNote(name));
}

void showCloudConnectionSettingPopup(QWidget* anchor, const DeviceScope& scope, bool advancedMode)
{
    if (const auto& supplied = neighbourViews().showCloudConnectionSettingPopup) {
        supplied(anchor, scope, advancedMode);
        return;
    }
    // This check belongs to the substitute; a supplied view is called above whatever the base
    // address is. With an empty address the user gets the toast and no popup.
    if (scope.settings().apiClient().baseUrl().isEmpty()) {
        KitToast::show(anchor, AppL10n::current().cloudSettingsNeedDeviceWifi());
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().cloudSettingsName(); });
}

void openSettingCamera(QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved)
{
    if (const auto& supplied = neighbourViews().openSettingCamera) {
        // `onSaved` can be moved because the function returns right after. The substitute has
        // nothing to save, so on that path the callback is never run.
        supplied(anchor, scope, cameraId, std::move(onSaved));
        return;
    }
    // The camera number is captured by value because the title is computed again after a language
    // change, when the parameter no longer exists.
    openPlaceholderPopup(anchor, [cameraId] { return AppL10n::current().cameraSettingsName(cameraId); });
}

void openLightSettings(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)
{
    if (const auto& supplied = neighbourViews().openLightSettings) {
        supplied(anchor, scope, std::move(onSaved));
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().manageLightSettings(); });
}

void openWatermarkSettings(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)
{
    if (const auto& supplied = neighbourViews().openWatermarkSettings) {
        supplied(anchor, scope, std::move(onSaved));
        return;
    }
    openPlaceholderPopup(anchor, [] { return AppL10n::current().manageWatermarkSettings(); });
}

QWidget* createFusionManagePage(const DeviceScope& scope)
{
    if (const auto& supplied = neighbourViews().createFusionManagePage) {
        return supplied(scope);
    }
    const ViewName name = [] { return AppL10n::current().fusionManageName(); };
    return createDeviceSubPage(scope, name, createNotAvailableNote(name));
}

QWidget* createTargetManagerPage(const DeviceScope& scope, TargetManagerFamily family)
{
    if (const auto& supplied = neighbourViews().createTargetManagerPage) {
        return supplied(scope, family);
    }
    return createTargetManagerStandIn(scope, family);
}

// Can be called directly, even when a page is supplied for the family. The object name tells the
// families apart: motorisedSingleCamera, for example, gives the J3 title and the name
// "J3TargetManage".
QWidget* createTargetManagerStandIn(const DeviceScope& scope, TargetManagerFamily family)
{
    const ViewName name = [family] { return targetManagerTitle(family); };
    QWidget* page = createDeviceSubPage(scope, name, createNotAvailableNote(name));
    page->setObjectName(family == TargetManagerFamily::fixed       ? QStringLiteral("M4RTargetManage")
            : family == TargetManagerFamily::motorisedSingleCamera ? QStringLiteral("J3TargetManage")
                                                                   : QStringLiteral("J4TargetManage"));
    return page;
}

QWidget* createCruisePointSelector(const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link)
{
    if (const auto& supplied = neighbourViews().createCruisePointSelector) {
        return supplied(scope, parent, std::move(link));
    }
    // The substitute ignores `link`: it does not show the current choice, and since a disabled
    // button emits no clicks, `chosen` is never called.
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("cruisePointSelector"));
    button->setEnabled(false);
    AppLocalizer::bind(button, [button] {
        const QString name = AppL10n::current().cruiseSelectorName();
        button->setText(name);
        button->setToolTip(AppL10n::current().notAvailableYet(name));
    });
    return button;
}
