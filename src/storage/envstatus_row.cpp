/*
 * Looks up and exports a row's metrics by pairing kMetricNames with `metrics` index by index.
 */
#include "storage/envstatus_row.h"

std::optional<double> EnvstatusRow::metric(QStringView name) const
{
    for (int i = 0; i < kMetricCount; ++i) {
        // The match is exact and case-sensitive: "cputemp" finds nothing.
        if (name == QLatin1String(kMetricNames[static_cast<std::size_t>(i)])) {
            return metrics[static_cast<std::size_t>(i)];
        }
    }
    return std::nullopt;
}

QVariantMap EnvstatusRow::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("ts"), QVariant::fromValue<qlonglong>(ts));
    for (int i = 0; i < kMetricCount; ++i) {
        const auto& value = metrics[static_cast<std::size_t>(i)];
        // An empty metric keeps its key, so the map has the same keys for each row.
        map.insert(
            QString::fromLatin1(kMetricNames[static_cast<std::size_t>(i)]), value ? QVariant(*value) : QVariant());
    }
    return map;
}
