#pragma once

#include "ui/device_list/logic/device_list_discovery.h"

#include <QString>

#include <optional>

class PreferenceStore;

// The device list's choice of discovery sources, kept as five flags of the preference
// store ("true" / "false"; a value that is neither reads as absent).
class DiscoveryPreferences {
public:
    static inline const QString kAutoDiscovery = QStringLiteral("device_discovery.auto_discovery");
    static inline const QString kLocalNetwork = QStringLiteral("device_discovery.start_discovery_local_network");
    static inline const QString kWifiHotspot = QStringLiteral("device_discovery.start_discovery_wifi_hotspot");
    static inline const QString kCloudPlatform = QStringLiteral("device_discovery.start_discovery_cloud_platform");
    static inline const QString kNotAskStartScan = QStringLiteral("device_discovery.not_ask_start_scan");

    explicit DiscoveryPreferences(PreferenceStore& store)
        : m_store(store)
    {
    }

    bool autoDiscovery() const; // true when absent
    bool notAskStartScan() const; // false when absent
    // Local network (true when absent), hotspot (false when absent) and cloud platform
    // (the signed-in state when absent).
    ScanSources sources(bool signedIn) const;

    void setAutoDiscovery(bool value);
    void setLocalNetwork(bool value);
    void setCloudPlatform(bool value);
    void setNotAskStartScan();

    std::optional<bool> read(const QString& key) const;

private:
    void write(const QString& key, bool value);

    PreferenceStore& m_store;
};
