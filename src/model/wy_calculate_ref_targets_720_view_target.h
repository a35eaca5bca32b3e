#pragma once

#include "core/json.h"
#include "model/roi.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One target of a reference-target request: a short projection of a Target,
// with the ROI of the selected cruise point or the transition ROI.
struct WyCalculateRefTargets720ViewTarget {
    std::int64_t cameraId = 0;
    QString targetId {};
    double actualMeasureDistance = 50.0;
    ROI roi {};
    bool reInstall = false;
    bool isBasePoint = false;

    bool operator==(const WyCalculateRefTargets720ViewTarget&) const = default;

    Json toJson() const;
    QString toString() const;
};
