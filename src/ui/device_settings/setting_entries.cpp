/*
 * Holds the table that describes the settings grid and answers questions about it: which entries
 * to show, in which order, and what opens each one. A row joins an entry to its drawing, label,
 * visibility condition, prerequisite and action. settingEntries() filters the table by the current
 * conditions, while settingEntryRow() and settingRouteKey() look up a single entry. The table is
 * constant and the functions keep no state, so the grid has to ask again when a condition changes.
 */
#include "ui/device_settings/setting_entries.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/setting_battery.h"
#include "ui/device_settings/setting_config.h"
#include "ui/device_settings/setting_network.h"
#include "ui/device_settings/setting_params.h"
#include "ui/device_settings/setting_pwm.h"
#include "ui/device_settings/setting_tab.h"
#include "ui/device_settings/setting_time.h"
#include "ui/device_settings/setting_wifi.h"

#include <algorithm>
#include <array>

namespace {

// The entries' drawings, 24 by 24.
namespace drawing {
// Each drawing is a bare SVG group without an svg root element, so it cannot be loaded as a
// document by itself. The coordinates assume a 24 by 24 area, and a new drawing must use the same
// area to match the others in size.
constexpr const char* box
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5l8 4.5 8-4.5M12 12v9"/></g>)";
constexpr const char* bridge
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M2.5 16h19M4 16V9M20 16V9M2.5 9C7 9 9 12 12 12s5-3 9.5-3M8 16v-4.5M16 16v-4.5M12 16v-4"/></g>)";
constexpr const char* sliders
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12M20 18h0"/><circle cx="16" cy="6" r="2"/><circle cx="10" cy="12" r="2"/><circle cx="18" cy="18" r="2"/></g>)";
constexpr const char* brightness
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="12" cy="12" r="4"/><path d="M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/></g>)";
constexpr const char* battery
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="7" width="16" height="10" rx="2"/><path d="M21 10.5v3"/><path d="M6 10v4M9 10v4M12 10v4" stroke-linecap="round"/></g>)";
constexpr const char* picture
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="4.5" width="18" height="15" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/><path d="M3.5 17l5-5 4 4 3-3 5 5"/></g>)";
constexpr const char* camera
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M3 8h4l2-3h6l2 3h4v11H3z"/><circle cx="12" cy="13" r="3.5"/></g>)";
constexpr const char* clockTask
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="11" cy="11" r="7.5"/><path d="M11 7v4l2.5 1.5M15.5 19l2 2 4-4"/></g>)";
// The inner square sets its own fill, which overrides the group's fill="none" and makes it solid,
// while the corner marks remain lines.
constexpr const char* screenshotFrame
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M3.5 8V4.5H7M17 4.5h3.5V8M20.5 16v3.5H17M7 19.5H3.5V16"/><rect x="8.5" y="8.5" width="7" height="7" rx="1" fill="C"/></g>)";
constexpr const char* swap
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4 8h14l-3.5-3.5M20 16H6l3.5 3.5"/></g>)";
constexpr const char* power
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><path d="M12 3v8"/><path d="M7 6.5a7.5 7.5 0 1 0 10 0"/></g>)";
constexpr const char* globe
    = R"(<g fill="none" stroke="C" stroke-width="1.7"><circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c2.5 2.5 3.5 5.5 3.5 8.5s-1 6-3.5 8.5M12 3.5C9.5 6 8.5 9 8.5 12s1 6 3.5 8.5"/></g>)";
// The dot is filled in the same way, so the colour placeholder occurs twice in this drawing and
// both places have to be replaced.
constexpr const char* wifi
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><path d="M2.5 9a14 14 0 0 1 19 0M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0"/><circle cx="12" cy="19" r="1.2" fill="C"/></g>)";
constexpr const char* clock
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/></g>)";
constexpr const char* download
    = R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3.5v12M7 11l5 5 5-5M4.5 20h15"/></g>)";
constexpr const char* mapPoints
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="6" cy="17" r="2.5"/><circle cx="18" cy="7" r="2.5"/><circle cx="17" cy="18" r="2"/><path d="M8 15.5l8-7M8.5 17.3l6.5.5"/></g>)";
constexpr const char* storage
    = R"(<g fill="none" stroke="C" stroke-width="1.8"><ellipse cx="12" cy="6" rx="7.5" ry="2.8"/><path d="M4.5 6v12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8V6M4.5 12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8"/></g>)";
constexpr const char* tools
    = R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M14.5 6.5a4 4 0 0 0 5 5l-8.5 8.5a2.1 2.1 0 0 1-3-3z"/><path d="M4 4l5 5M3.5 6.5l3-3"/></g>)";
} // namespace drawing

using E = SettingEntry;
using Shown = SettingShownFor;
using Needs = SettingNeeds;

// The row order is the grid order. Each row has either a route key or an open function, never
// both, so a caller must test the key before it calls open. Labels are member function pointers
// rather than texts, which lets the caller fetch them in the language in use at that time. The
// lambdas capture nothing, as they must convert to plain function pointers. The parameterConfig
// action dereferences tab.attributes(), so its Needs::attributes condition has to be checked
// before the action runs.
const std::array kRows {
    SettingEntryRow {E::deviceInfo, drawing::box, &AppL10n::settingsDeviceInfo, Shown::always, Needs::nothing, nullptr,
        [](SettingTab& tab) { tab.openDeviceInfo(); }},
    SettingEntryRow {E::targetManagement, drawing::bridge, &AppL10n::settingsTargetManagement, Shown::always,
        Needs::nothing, "targetManage", nullptr},
    SettingEntryRow {E::parameterConfig, drawing::sliders, &AppL10n::settingsParameterConfig, Shown::always,
        Needs::attributes, nullptr,
        [](SettingTab& tab) { openSettingParams(&tab, tab.scope(), *tab.attributes(), tab.advancedMode()); }},
    SettingEntryRow {E::fillLight, drawing::brightness, &AppL10n::settingsFillLight, Shown::always, Needs::nothing,
        nullptr, [](SettingTab& tab) { openSettingPwm(&tab, tab.scope()); }},
    SettingEntryRow {E::batteryManagement, drawing::battery, &AppL10n::settingsBatteryManagement, Shown::always,
        Needs::attributes, nullptr, [](SettingTab& tab) { openSettingBatteryManagement(&tab, tab.scope()); }},
    SettingEntryRow {
        E::image, drawing::picture, &AppL10n::settingsImage, Shown::always, Needs::nothing, "viewImage", nullptr},
    SettingEntryRow {E::measurement, drawing::camera, &AppL10n::settingsMeasurement, Shown::always, Needs::nothing,
        nullptr,
        [](SettingTab& tab) {
            // The view is named by a key from deviceviews and receives its argument as a struct,
            // so this file needs no header of the view itself.
            openDeviceView(deviceviews::startMeasure, DevicePopupArg {&tab, tab.scope()});
        }},
    SettingEntryRow {E::timed, drawing::clockTask, &AppL10n::settingsTimed, Shown::always, Needs::nothing, nullptr,
        [](SettingTab& tab) {
            openDeviceView(deviceviews::measurementSchedule, DevicePopupArg {&tab, tab.scope()});
        }},
    SettingEntryRow {E::stop, drawing::screenshotFrame, &AppL10n::settingsStop, Shown::always, Needs::nothing, nullptr,
        [](SettingTab& tab) {
            // The argument type belongs to the view key: this view is given a StopMeasuringArg,
            // where the two entries above pass a DevicePopupArg.
            openDeviceView(deviceviews::stopMeasuring, StopMeasuringArg {&tab, tab.scope()});
        }},
    SettingEntryRow {E::restart, drawing::swap, &AppL10n::settingsRestart, Shown::always, Needs::nothing, nullptr,
        [](SettingTab& tab) { tab.askRestart(); }},
    SettingEntryRow {E::shutdown, drawing::power, &AppL10n::settingsShutdown, Shown::always, Needs::nothing, nullptr,
        [](SettingTab& tab) { tab.askShutdown(); }},
    SettingEntryRow {E::ethernetConfig, drawing::globe, &AppL10n::settingsEthernetConfig, Shown::always, Needs::nothing,
        nullptr, [](SettingTab& tab) { openSettingNetwork(&tab, tab.scope()); }},
    SettingEntryRow {E::wifiSettings, drawing::wifi, &AppL10n::settingsWifiSettings, Shown::wifiModel, Needs::nothing,
        nullptr, [](SettingTab& tab) { openSettingWifi(&tab, tab.scope()); }},
    SettingEntryRow {E::timeAndRegion, drawing::clock, &AppL10n::settingsTimeAndRegion, Shown::always, Needs::nothing,
        nullptr, [](SettingTab& tab) { openSettingTime(&tab, tab.scope()); }},
    SettingEntryRow {E::firmwareUpgrade, drawing::download, &AppL10n::settingsFirmwareUpgrade,
        Shown::signedInWithEntity, Needs::nothing, "otaUpdate", nullptr},
    SettingEntryRow {E::fusion, drawing::mapPoints, &AppL10n::settingsFusion, Shown::signedInWithEntity, Needs::nothing,
        "fusionManage", nullptr},
    SettingEntryRow {E::cloudConnection, drawing::storage, &AppL10n::settingsCloudConnection, Shown::always,
        Needs::nothing, nullptr,
        [](SettingTab& tab) { showCloudConnectionSettings(&tab, tab.scope(), tab.advancedMode()); }},
    SettingEntryRow {E::factoryConfig, drawing::tools, &AppL10n::settingsFactoryConfig, Shown::advancedMode,
        Needs::deviceAddress, nullptr, [](SettingTab& tab) { openSettingConfig(&tab, tab.scope()); }},
};

// Evaluates a row's visibility condition only. What the entry needs in order to open is a separate
// column, so an entry whose need is unmet is still listed.
bool shown(SettingShownFor shownFor, const SettingEntryConditions& c)
{
    // There is no default branch, which lets compilers warn when a new enumerator is not handled
    // here.
    switch (shownFor) {
    case SettingShownFor::always:
        return true;
    case SettingShownFor::wifiModel:
        // The test for a model comes first because it guards the dereference; while no model is
        // known, the Wi-Fi entry stays hidden.
        return c.model && isWifiModel(*c.model);
    case SettingShownFor::signedInWithEntity:
        // Both parts are required: a signed-in user whose device has no known entity does not see
        // these entries, and neither does a signed-out user with one.
        return c.hasEntityId && c.signedIn;
    case SettingShownFor::advancedMode:
        return c.advancedMode;
    }
    // Reached only by a value outside the enumerators, which then counts as hidden.
    return false;
}

} // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it or references to its rows.
std::span<const SettingEntryRow> settingEntryTable()
{
    return kRows;
}

const SettingEntryRow& settingEntryRow(SettingEntry entry)
{
    const auto found
        = std::find_if(kRows.begin(), kRows.end(), [entry](const SettingEntryRow& row) { return row.entry == entry; });
    // Every enumerator has a row, so the search succeeds for a valid entry. In a build without
    // assertions an unknown value yields the last row instead of a dereferenced end iterator; a
    // new enumerator therefore needs its own row.
    Q_ASSERT(found != kRows.end());
    return found != kRows.end() ? *found : kRows.back();
}

// Walks the table once, so the result keeps its order. Default conditions, with no model and all
// flags false, drop Wi-Fi, firmware upgrade, fusion and factory configuration, which leaves 14 of
// the 18 rows. Setting both hasEntityId and signedIn brings back two and gives 16.
QList<SettingEntry> settingEntries(const SettingEntryConditions& conditions)
{
    QList<SettingEntry> entries;
    for (const SettingEntryRow& row : kRows) {
        if (shown(row.shownFor, conditions)) {
            entries << row.entry;
        }
    }
    return entries;
}

std::optional<QString> settingRouteKey(SettingEntry entry)
{
    // The image entry gives "viewImage", for example, while batteryManagement has a null key and
    // gives no value, which means that its open function is used. The null test is needed before
    // the text is converted, so that "no page" does not turn into an empty key.
    const char* key = settingEntryRow(entry).routeKey;
    return key ? std::optional<QString>(QString::fromLatin1(key)) : std::nullopt;
}
