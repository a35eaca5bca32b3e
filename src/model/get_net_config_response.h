#pragma once

#include "core/json.h"
#include "model/get_net_config_data.h"

#include <QString>

#include <string>

// The reply of "getNetConfig".
struct GetNetConfigResponse {
    QString code {}; // required text
    QString msg {}; // required text
    GetNetConfigData data {}; // "data", a required object

    bool operator==(const GetNetConfigResponse&) const = default;

    static GetNetConfigResponse fromJson(const Json& json, const std::string& path = "GetNetConfigResponse");
    Json toJson() const;
    QString toString() const;
};
