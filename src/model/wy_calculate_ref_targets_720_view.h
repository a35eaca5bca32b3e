/*
 * Declares the request record, which code fills in and then writes out; it has no JSON reader.
 */
#pragma once

#include "core/json.h"
#include "model/camera_target.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "wyCalculateRefTargets720View".
struct WyCalculateRefTargets720View {
    QList<CameraTarget> cameraTargets {};
    std::int64_t transitionPointDetectionCameraId = 0;

    // The order of the targets counts: the same ones rearranged compare unequal.
    bool operator==(const WyCalculateRefTargets720View&) const = default;

    Json toJson() const;
    QString toString() const;

    using Target = WyCalculateRefTargets720ViewTarget;
};
