/*
 * Translates between the device's Wi-Fi answer and the form, and back into the smallest set of
 * changes. WifiDraft::from() fills the form, wifiProblem() checks it, and wifiChanges() compares
 * it with the same answer. Missing values read as off or empty in both directions, so an untouched
 * draft yields no changes.
 */
#include "ui/device_settings/logic/wifi_rules.h"

namespace {

// Compares one interface. If the device has "home" and the form "office" with the rest equal, only
// the SSID is set; an emptied SSID counts as unchanged.
std::optional<WifiConfig> changedConfig(
    bool enabled, const QString& ssid, const QString& password, const std::optional<WifiConfig>& device)
{
    const bool deviceEnabled = device && device->enabled.value_or(false);
    const QString deviceSsid = device ? device->ssid.value_or(QString()) : QString();
    const QString devicePassword = device ? device->password.value_or(QString()) : QString();
    WifiConfig change;
    if (enabled != deviceEnabled) {
        change.enabled = enabled;
    }
    if (!ssid.isEmpty() && ssid != deviceSsid) {
        change.ssid = ssid;
    }
    if (!password.isEmpty() && password != devicePassword) {
        change.password = password;
    }
    // These test whether a field is set, not its value: switching off stores false in `enabled`,
    // which is still a change.
    if (!change.enabled && !change.ssid && !change.password) {
        return std::nullopt;
    }
    return change;
}

} // namespace

WifiDraft WifiDraft::from(const WifiInfo& info)
{
    WifiDraft d;
    d.wifi = info.wifi;
    const std::optional<WifiConfig>& client = info.config.wlan0;
    const std::optional<WifiConfig>& ap = info.config.wlan1;
    d.clientEnabled = client && client->enabled.value_or(false);
    d.apEnabled = ap && ap->enabled.value_or(false);
    d.clientSsid = client ? client->ssid.value_or(QString()) : QString();
    d.clientPassword = client ? client->password.value_or(QString()) : QString();
    d.apSsid = ap ? ap->ssid.value_or(QString()) : QString();
    d.apPassword = ap ? ap->password.value_or(QString()) : QString();
    return d;
}

WifiDraft WifiDraft::trimmed() const
{
    WifiDraft d = *this;
    d.clientSsid = clientSsid.trimmed();
    d.clientPassword = clientPassword.trimmed();
    d.apSsid = apSsid.trimmed();
    d.apPassword = apPassword.trimmed();
    return d;
}

// An interface that is off is not checked. Only truly empty texts count, so the draft should be
// trimmed first: an SSID of one space passes here, but is clientSsidEmpty after trimmed().
std::optional<WifiProblem> wifiProblem(const WifiDraft& d)
{
    if (d.clientEnabled && d.clientSsid.isEmpty()) {
        return WifiProblem::clientSsidEmpty;
    }
    if (d.clientEnabled && d.clientPassword.isEmpty()) {
        return WifiProblem::clientPasswordEmpty;
    }
    if (d.apEnabled && d.apSsid.isEmpty()) {
        return WifiProblem::apSsidEmpty;
    }
    if (d.apEnabled && d.apPassword.isEmpty()) {
        return WifiProblem::apPasswordEmpty;
    }
    return std::nullopt;
}

std::optional<SetWifiParams> wifiChanges(const WifiDraft& d, const WifiInfo& device)
{
    SetWifiParams params;
    if (d.wifi != device.wifi) {
        params.wifi = d.wifi;
    }
    SetWifiConfig config;
    config.wlan0 = changedConfig(d.clientEnabled, d.clientSsid, d.clientPassword, device.config.wlan0);
    config.wlan1 = changedConfig(d.apEnabled, d.apSsid, d.apPassword, device.config.wlan1);
    // Config is added only when an interface changed, so flipping the master switch alone sends no
    // interface data.
    if (config.wlan0 || config.wlan1) {
        params.config = config;
    }
    if (!params.wifi && !params.config) {
        return std::nullopt;
    }
    return params;
}
