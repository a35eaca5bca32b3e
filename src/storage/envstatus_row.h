#pragma once

#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>

// One row of an environment history query: a reading, or the aggregate of one time
// bucket (then `ts` is the bucket's start). A metric that the reading lacks, or
// that is not a number, is none.
struct EnvstatusRow {
    static constexpr int kMetricCount = 12;
    // The metrics, top-level members of a stored environment object, in order.
    static constexpr std::array<const char*, kMetricCount> kMetricNames {"wyBottomTemp", "outSideTemp", "outSideWet",
        "wyBottomPressure", "wyBat", "cpuTemp", "alsLx", "alsC", "alsR", "alsG", "alsB", "alsIr"};

    std::int64_t ts = 0; // ms since the epoch
    std::array<std::optional<double>, kMetricCount> metrics {};

    bool operator==(const EnvstatusRow&) const = default;

    // The metric of that name; none for a name that is not a metric.
    std::optional<double> metric(QStringView name) const;

    // {"ts", then each metric: a real, or an invalid QVariant for none}
    QVariantMap toMap() const;
};
