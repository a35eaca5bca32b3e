#pragma once

#include "model/set_wifi_params.h"
#include "model/wifi_info.h"

#include <QString>

#include <optional>

// The Wi-Fi panel's form without widgets: the master switch and, per interface (wlan0
// the client of another network, wlan1 the device's access point), its switch, SSID
// and password.
struct WifiDraft {
    bool wifi = false;
    bool clientEnabled = false;
    bool apEnabled = false;
    QString clientSsid;
    QString clientPassword;
    QString apSsid;
    QString apPassword;

    static WifiDraft from(const WifiInfo& info);
    // The four texts without surrounding white space.
    WifiDraft trimmed() const;

    bool operator==(const WifiDraft&) const = default;
};

// The first empty field of an enabled interface, in the order client SSID, client
// password, access point SSID, access point password.
enum class WifiProblem { clientSsidEmpty, clientPasswordEmpty, apSsidEmpty, apPasswordEmpty };
std::optional<WifiProblem> wifiProblem(const WifiDraft& draft);

// The "setWifi" params of what differs from the device's answer: the master switch when
// it changed; per interface its switch when it changed, its SSID and password only when
// not empty and changed (a cleared password is never sent). None when nothing changed.
std::optional<SetWifiParams> wifiChanges(const WifiDraft& draft, const WifiInfo& device);
