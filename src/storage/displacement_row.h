#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>

// One row of a displacement history query: a record of the telemetry database, or
// the reduction of one time bucket (then `ts` is the bucket's start).
struct DisplacementRow {
    QString targetId {};
    std::int64_t ts = 0; // ms since the epoch
    double sigmaX = 0;
    double sigmaY = 0;
    double x = 0;
    double y = 0;
    double r = 0;

    bool operator==(const DisplacementRow&) const = default;

    // {"targetId", "ts", "sigmaX", "sigmaY", "x", "y", "r"}
    QVariantMap toMap() const;
};
