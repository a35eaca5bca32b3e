#pragma once

#include "core/json.h"
#include "model/wy_test_target.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The targets of one camera in a test measurement.
struct WyTestCameraTarget {
    std::int64_t cameraId = 0;
    QList<WyTestTarget> targets {};

    bool operator==(const WyTestCameraTarget&) const = default;

    Json toJson() const;
    QString toString() const;
};
