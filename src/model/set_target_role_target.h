#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One entry of the params of "setTargetRole" ({"targets": [entries]}).
struct SetTargetRoleTarget {
    QString targetId {};
    QString role {}; // "MP", "RP" or "CP"
    std::optional<QString> linkId {};

    bool operator==(const SetTargetRoleTarget&) const = default;

    Json toJson() const;
    QString toString() const;
};
