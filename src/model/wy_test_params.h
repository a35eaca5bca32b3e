/*
 * A plain value that carries the camera targets; it can be compared, written as JSON and printed.
 */
#pragma once

#include "core/json.h"
#include "model/wy_test_camera_target.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "wyTest".
struct WyTestParams {
    QList<WyTestCameraTarget> cameraTargets {};

    bool operator==(const WyTestParams&) const = default;

    Json toJson() const;
    QString toString() const;
};
