#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The params of "rebootMotor"; the client never sets a motor.
struct RebootMotor {
    std::optional<std::int64_t> motorId {};

    bool operator==(const RebootMotor&) const = default;

    Json toJson() const;
    QString toString() const;
};
