#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <span>

class AppL10n;
class SettingTab;

// The entries of the settings tab's grid, one row each in `settingEntryTable()`: what
// an entry is, how it looks, when it is shown and what a tap on it does.

enum class SettingEntry {
    deviceInfo,
    targetManagement,
    parameterConfig,
    fillLight,
    batteryManagement,
    image,
    measurement,
    timed,
    stop,
    restart,
    shutdown,
    ethernetConfig,
    wifiSettings,
    timeAndRegion,
    firmwareUpgrade,
    fusion,
    cloudConnection,
    factoryConfig,
};

// What decides which entries the grid shows.
struct SettingEntryConditions {
    std::optional<QString> model; // none while no attribute set is loaded
    bool hasEntityId = false; // the device client knows the device's platform entity
    bool signedIn = false;
    bool advancedMode = false;
};

// When an entry is in the grid.
enum class SettingShownFor {
    always,
    wifiModel, // the model has the Wi-Fi interfaces
    signedInWithEntity, // signed in, and the device client knows the device's entity
    advancedMode,
};

// What an entry's panel needs before it opens; without it the tab says that the device's
// Wi-Fi is needed.
enum class SettingNeeds {
    nothing,
    attributes, // the loaded attribute set
    deviceAddress, // the device client's address
};

struct SettingEntryRow {
    SettingEntry entry;
    // A 24 by 24 line drawing, "C" standing for the colour (see kitSvgPixmap).
    const char* icon;
    QString (AppL10n::*label)() const;
    SettingShownFor shownFor;
    SettingNeeds needs;
    // The key of the device page's sub-page the entry opens; null: `open` runs.
    const char* routeKey;
    void (*open)(SettingTab& tab);
};

// The rows in the grid's order.
std::span<const SettingEntryRow> settingEntryTable();
const SettingEntryRow& settingEntryRow(SettingEntry entry);

// The entries shown for `conditions`, in their order: Wi-Fi only for the Wi-Fi models,
// the firmware update and fusion only with an entity id while signed in, the factory
// configuration only in advanced mode.
QList<SettingEntry> settingEntries(const SettingEntryConditions& conditions);

// The sub-page key of an entry that opens a full page of the device page, else none.
std::optional<QString> settingRouteKey(SettingEntry entry);
