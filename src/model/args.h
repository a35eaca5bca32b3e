#pragma once

#include "core/json.h"

#include <QString>

#include <cstdint>
#include <string>

// The two window sizes of a displacement filter: `minor` ("Small") and `major` ("Large").
struct Args {
    std::int64_t minor = 6;
    std::int64_t major = 10;

    bool operator==(const Args&) const = default;

    // Both any JSON number, truncated toward zero; 6 and 10 when missing or null.
    static Args fromJson(const Json& json, const std::string& path = "Args");
    Json toJson() const;
    QString toString() const;
};
