#pragma once

#include <QDateTime>
#include <QString>

// One reading of one metric of a monitoring point, as a row of the telemetry CSV.
struct TelemetryCsvRow {
    QString pointName {};
    QString metric {};
    QDateTime time {};
    double value = 0;

    bool operator==(const TelemetryCsvRow&) const = default;
};
