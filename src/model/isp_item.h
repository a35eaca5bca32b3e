#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The image-signal setting of one camera ("ispCtl" and the "isp" client attribute).
struct IspItem {
    std::int64_t cameraId = 0;
    std::int64_t expTime = 0; // microseconds
    std::int64_t gain = 0;

    bool operator==(const IspItem&) const = default;

    static IspItem fromJson(const Json& json, const std::string& path = "IspItem");
    Json toJson() const;
    QString toString() const;
};
