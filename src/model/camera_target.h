/*
 * Collects one camera's settings and targets, to be filled in by the caller and then written with
 * toJson().
 */
#pragma once

#include "core/json.h"
#include "model/wy_calculate_ref_targets_720_view_target.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One camera's part of a reference-target request.
struct CameraTarget {
    std::int64_t duration = 5;
    std::int64_t cameraId = 0;
    QList<WyCalculateRefTargets720ViewTarget> targets {};
    std::int64_t infraRedPWM = 50;
    std::int64_t speed = 300;
    // Starts empty, which is neither of the two values, and toJson() writes it without a check:
    // the caller has to set it first.
    QString direction {}; // "Left" or "Right"
    std::int64_t gainX = 0;
    std::int64_t gainY = 0;
    std::int64_t cruisingPathIndex = 0;
    std::int64_t cruisingPointIndex = 0;

    bool operator==(const CameraTarget&) const = default;

    Json toJson() const;
    QString toString() const;
};
