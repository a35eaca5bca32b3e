#pragma once

#include "core/json.h"
#include "model/set_net_config_data.h"

#include <QString>

#include <string>

// The reply of "setNetConfig".
struct SetNetConfigResponse {
    QString code {}; // required text
    QString msg {}; // required text
    SetNetConfigData data {}; // "data", a required object

    bool operator==(const SetNetConfigResponse&) const = default;

    static SetNetConfigResponse fromJson(const Json& json, const std::string& path = "SetNetConfigResponse");
    Json toJson() const;
    QString toString() const;
};
