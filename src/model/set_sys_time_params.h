#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "setSysTime". dateTime is the new clock as Unix time in
// milliseconds, written as decimal digits (not as a date).
struct SetSysTimeParams {
    QString dateTime {};

    bool operator==(const SetSysTimeParams&) const = default;

    static SetSysTimeParams fromJson(const Json& json, const std::string& path = "SetSysTimeParams");
    Json toJson() const;
    QString toString() const;
};
