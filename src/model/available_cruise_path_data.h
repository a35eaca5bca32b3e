/*
 * Holds the list of paths together with the id for the next one, as a plain value.
 */
#pragma once

#include "core/json.h"
#include "model/available_cruise_path.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The data of "getAvailableCruisePathOptions".
struct AvailableCruisePathData {
    std::int64_t nextPathId = 0; // the id of a new path
    QList<AvailableCruisePath> paths {};

    // Lists compare element by element, so the same paths in another order make the records
    // unequal.
    bool operator==(const AvailableCruisePathData&) const = default;

    static AvailableCruisePathData fromJson(const Json& json, const std::string& path = "AvailableCruisePathData");
    Json toJson() const;
    QString toString() const;
};
