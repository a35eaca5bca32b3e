/*
 * A plain value record for one point, compared field by field.
 */
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One point in the summary of "getAvailableCruisePathOptions".
struct AvailableCruisePoint {
    std::int64_t id = 0;
    bool isPlaceholder = false;
    std::int64_t targetCount = 0;

    bool operator==(const AvailableCruisePoint&) const = default;

    // `path` is handed to the reader as the record's place in the JSON; the default suits a record
    // read on its own.
    static AvailableCruisePoint fromJson(const Json& json, const std::string& path = "AvailableCruisePoint");
    Json toJson() const;
    QString toString() const;
};
