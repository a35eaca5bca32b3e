#pragma once

#include "core/json.h"
#include "model/net_config_mode.h"

#include <QString>

#include <optional>
#include <string>

class JsonObjectReader;

// The configuration of one wired interface as the device reports it.
struct NetConfig {
    QString interfaceName {}; // key "interface", e.g. "eth0"
    NetConfigMode mode = NetConfigMode::dhcp;
    std::optional<QString> address {};
    std::optional<QString> netmask {};
    std::optional<QString> gateway {};
    std::optional<QString> dns1 {};
    std::optional<QString> dns2 {};

    bool operator==(const NetConfig&) const = default;

    // "interface" and "mode" required; a mode other than exactly "dhcp" or "static"
    // fails with the supported values in the error.
    static NetConfig fromJson(const Json& json, const std::string& path = "NetConfig");
    // All seven keys, absent values as null.
    Json toJson() const;
    QString toString() const;

    // The required "mode" of a network record, with the supported values in the error.
    static NetConfigMode readMode(const JsonObjectReader& reader);
};
