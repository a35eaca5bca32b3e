#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "wyMoveMotor": drive one motor to an absolute angle.
struct WyMoveMotor {
    std::int64_t motorId = 0; // 1 vertical, 2 horizontal
    double angle = 0; // degrees
    double vel = 0; // turning speed as entered

    bool operator==(const WyMoveMotor&) const = default;

    Json toJson() const;
    QString toString() const;

    // A copy with another angle, the other fields kept.
    WyMoveMotor copyWith(std::optional<double> newAngle) const;

    // An angle brought into [0, 360): -90 gives 270, 725 gives 5, 360 gives 0.
    static double normalizeAngle(double angle);
};
