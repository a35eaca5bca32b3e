/*
 * Maps the discovery flags to text in the preference store and back. Getters ask the store on
 * every call and fill in a default without writing it; setters write at once, and nothing is
 * cached here.
 */
#include "ui/device_list/logic/discovery_preferences.h"

#include "app/settings/preference_store.h"
#include "core/log.h"

std::optional<bool> DiscoveryPreferences::read(const QString& key) const
{
    const std::optional<QString> text = m_store.getString(key);
    if (!text) {
        return std::nullopt;
    }
    if (*text == u"true") {
        return true;
    }
    if (*text == u"false") {
        return false;
    }
    // Other text, such as "TRUE" or "1", lets the caller's default apply.
    return std::nullopt;
}

void DiscoveryPreferences::write(const QString& key, bool value)
{
    // A failed write is only logged; the setters return nothing that would tell their callers.
    if (!m_store.setString(key, value ? QStringLiteral("true") : QStringLiteral("false"))) {
        errorLog(QStringLiteral("Could not store the preference ") + key);
    }
}

bool DiscoveryPreferences::autoDiscovery() const
{
    return read(kAutoDiscovery).value_or(true);
}

bool DiscoveryPreferences::notAskStartScan() const
{
    return read(kNotAskStartScan).value_or(false);
}

ScanSources DiscoveryPreferences::sources(bool signedIn) const
{
    // Until a cloud choice is stored, that flag follows signedIn; a stored "false" keeps it off
    // while signed in.
    return ScanSources {read(kLocalNetwork).value_or(true), read(kWifiHotspot).value_or(false),
        read(kCloudPlatform).value_or(signedIn)};
}

void DiscoveryPreferences::setAutoDiscovery(bool value)
{
    write(kAutoDiscovery, value);
}

void DiscoveryPreferences::setLocalNetwork(bool value)
{
    write(kLocalNetwork, value);
}

void DiscoveryPreferences::setCloudPlatform(bool value)
{
    write(kCloudPlatform, value);
}

void DiscoveryPreferences::setNotAskStartScan()
{
    write(kNotAskStartScan, true);
}
