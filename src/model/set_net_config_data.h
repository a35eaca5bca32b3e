#pragma once

#include "core/json.h"
#include "model/net_config.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The result of "setNetConfig": the configuration as the device now holds it.
struct SetNetConfigData {
    NetConfig config {};
    bool persisted = false;
    bool applied = false;
    bool routeUpdated = false;
    bool dnsUpdated = false;
    QList<QString> warnings {}; // warnings for the user; missing or null reads as empty

    bool operator==(const SetNetConfigData&) const = default;

    static SetNetConfigData fromJson(const Json& json, const std::string& path = "SetNetConfigData");
    Json toJson() const;
    QString toString() const;
};
