#pragma once

#include "core/json.h"
#include "model/ir_recovery_class.h"

#include <QString>

#include <optional>
#include <string>

// A target's fill-light policy.
struct IrAutoPolicy {
    std::optional<double> controlWeight {}; // "Fill Light Weight", 0.0 to 1.0
    std::optional<IrRecoveryClass> recoveryClass {};

    bool operator==(const IrAutoPolicy&) const = default;

    // Lenient: a weight that is not a number and an unlisted class read as none.
    static IrAutoPolicy fromJson(const Json& json, const std::string& path = "IrAutoPolicy");
    // Both keys always, null when unset.
    Json toJson() const;
    // "IrAutoPolicy{controlWeight: 0.5, recoveryClass: Critical}"
    QString toString() const;
};
