#pragma once

#include "core/json.h"
#include "model/json_value.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The reply of "setSysTime"; its data is any JSON value, kept as read.
struct SetSysTimeResponse {
    QString code {};
    QString msg {};
    JsonValue data {};

    bool operator==(const SetSysTimeResponse&) const = default;

    static SetSysTimeResponse fromJson(const Json& json, const std::string& path = "SetSysTimeResponse");
    Json toJson() const;
    QString toString() const;
};
