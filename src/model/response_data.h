#pragma once

#include "core/json.h"
#include "model/json_value.h"

#include <QString>

#include <optional>
#include <string>

// The generic reply of "wyCalculateRefTargets720View": code, msg and an optional
// JSON object of data.
struct ResponseData {
    QString code {};
    QString msg {};
    std::optional<JsonValue> data {}; // a JSON object when present

    bool operator==(const ResponseData&) const = default;

    // "code" and "msg" required texts; "data" an object, or missing or null.
    static ResponseData fromJson(const Json& json, const std::string& path = "ResponseData");
    // All three keys; absent data as null.
    Json toJson() const;
    QString toString() const;
};
