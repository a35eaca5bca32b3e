#pragma once

#include "core/json.h"
#include "model/net_config_mode.h"

#include <QString>

#include <optional>
#include <string>

// The params of "setNetConfig". In DHCP mode the client sends no address fields.
struct SetNetConfigParams {
    QString interfaceName {}; // key "interface"
    NetConfigMode mode = NetConfigMode::dhcp;
    std::optional<QString> address {};
    std::optional<QString> netmask {};
    std::optional<QString> gateway {};
    std::optional<QString> dns1 {};
    std::optional<QString> dns2 {};
    bool applyImmediately = true; // the client always sends true

    bool operator==(const SetNetConfigParams&) const = default;

    // "interface" and "mode" required (no fallback mode); "applyImmediately" true
    // when missing or null.
    static SetNetConfigParams fromJson(const Json& json, const std::string& path = "SetNetConfigParams");
    // Absent address fields are left out; "applyImmediately" comes last, always.
    Json toJson() const;
    QString toString() const;
};
