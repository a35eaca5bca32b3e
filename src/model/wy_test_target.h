/*
 * Pairs a target's id with its ROI as a plain value; two targets are equal when both match.
 */
#pragma once

#include "core/json.h"
#include "model/roi.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One target of a test measurement.
struct WyTestTarget {
    QString targetId {};
    ROI roi {};

    bool operator==(const WyTestTarget&) const = default;

    Json toJson() const;
    QString toString() const;
};
