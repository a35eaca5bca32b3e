#pragma once

#include "model/json_value.h"
#include "state/chart_query_data.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <cstdint>

// One live displacement point of a target; the values are kept as the device sent them.
struct ChartPoint {
    std::int64_t timestamp = 0; // ms since the epoch
    JsonValue sigmaX {};
    JsonValue sigmaY {};

    bool operator==(const ChartPoint&) const = default;
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(timestamp); } // local time
};

// One record of a chart: a live environment record as pushed (its members under their
// own keys), or a history row of the stores (displacement rows: "targetId", "ts",
// "sigmaX", "sigmaY", "x", "y", "r"; environment rows: "ts" and the twelve metrics, null
// when none). `timestamp` is the record's "ts".
struct ChartRecord {
    std::int64_t timestamp = 0; // ms since the epoch
    JsonValue values {};

    bool operator==(const ChartRecord&) const = default;
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(timestamp); } // local time
};

// The state of the measurement chart state holder. Immutable once published; compared
// by value. The containers share their storage between states, so a new state copies
// only the series it changes.
struct MeasurementChartState {
    static constexpr qsizetype kMaxPointsPerTarget = 3000;

    // Target id -> live displacement series, oldest first, at most 3,000 points.
    QMap<QString, QList<ChartPoint>> chartData {};
    // Live environment records, oldest first.
    QList<ChartRecord> envChartData {};
    ChartQueryData1 chartQuery {};
    // Rows of the last history load, as the store gave them (newest first).
    QList<ChartRecord> historyData {};

    bool operator==(const MeasurementChartState&) const = default;
};

Q_DECLARE_METATYPE(MeasurementChartState)
