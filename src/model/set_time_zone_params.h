/*
 * Declares a request record holding one time zone text, with value equality and conversions from
 * JSON, to JSON and to readable text.
 */
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "setTimeZone".
struct SetTimeZoneParams {
    QString timezone {};

    bool operator==(const SetTimeZoneParams&) const = default;

    static SetTimeZoneParams fromJson(const Json& json, const std::string& path = "SetTimeZoneParams");
    Json toJson() const;
    QString toString() const;
};
