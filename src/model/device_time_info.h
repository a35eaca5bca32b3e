#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One reading of the device clock.
struct DeviceTimeInfo {
    QString dateTime {}; // local date and time, ISO 8601 with a blank or "T"
    std::int64_t timestamp = 0;
    std::int64_t timestampMillis = 0; // Unix time in milliseconds
    std::optional<QString> timezone {};
    std::int64_t timezoneOffsetSeconds = 0;
    QString timezoneOffset {}; // shown to the user unchanged

    bool operator==(const DeviceTimeInfo&) const = default;

    static DeviceTimeInfo fromJson(const Json& json, const std::string& path = "DeviceTimeInfo");
    Json toJson() const;
    QString toString() const;
};
