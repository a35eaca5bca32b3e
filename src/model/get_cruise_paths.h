/*
 * Holds the single option of the cruise path request, which is written to JSON but not read back.
 */
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "getCruisePaths".
struct GetCruisePaths {
    bool includeTargets = false;

    bool operator==(const GetCruisePaths&) const = default;

    Json toJson() const;
    QString toString() const;
};
