#pragma once

#include "core/json.h"
#include "model/net_config.h"

#include <QString>

#include <string>

// The data of a "getNetConfig" reply.
struct GetNetConfigData {
    NetConfig config {}; // "config", a required object

    bool operator==(const GetNetConfigData&) const = default;

    static GetNetConfigData fromJson(const Json& json, const std::string& path = "GetNetConfigData");
    Json toJson() const;
    QString toString() const;
};
