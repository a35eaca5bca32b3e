/*
 * Declares the reply that carries the cruise paths, convertible from and to JSON.
 */
#pragma once

#include "core/json.h"
#include "model/cruise_path.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The reply of "getCruisePaths".
struct GetCruisePathsResponse {
    QString code {};
    QString msg {};
    // Sits directly under "data" as an array, with no wrapping object; the key is required when
    // reading.
    QList<CruisePath> data {};

    bool operator==(const GetCruisePathsResponse&) const = default;

    static GetCruisePathsResponse fromJson(const Json& json, const std::string& path = "GetCruisePathsResponse");
    Json toJson() const;
    QString toString() const;
};
