#pragma once

#include "core/json.h"
#include "model/args.h"

#include <QString>

#include <string>

// The displacement filter of a device: `type` "none" or "mean" (average filtering).
struct Filter {
    QString type = QStringLiteral("none");
    Args args {};

    bool operator==(const Filter&) const = default;

    // "type" a text, "none" when missing or null; "args" a required object.
    static Filter fromJson(const Json& json, const std::string& path = "Filter");
    Json toJson() const;
    QString toString() const;
};
