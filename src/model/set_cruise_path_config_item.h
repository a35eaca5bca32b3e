#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One item of the params of "setCruisePathConfig" (a JSON array of items).
struct SetCruisePathConfigItem {
    std::int64_t cruisingPath = 0;
    std::optional<std::int64_t> order {};
    std::optional<bool> enabled {};

    bool operator==(const SetCruisePathConfigItem&) const = default;

    // All three keys, absent values as null.
    Json toJson() const;
    QString toString() const;
};
