#pragma once

#include "model/json_value.h"
#include "state/chart_query_data.h"
#include "state/live_series.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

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

// The state of the measurement chart state holder, compared by value. The live
// displacement series are the one exception to a state being immutable: they are
// shared with the holder, which appends every pushed point to them in place (copying
// 3,000 points per target at every push cannot keep up with a fast device), so they
// always hold the newest points; `liveRevision` changes with every change of them.
struct MeasurementChartState {
    static constexpr int kMaxPointsPerTarget = 3000;

    // Target id -> live displacement series, oldest first, at most 3,000 points.
    std::shared_ptr<const LiveDisplacement> chartData {};
    quint64 liveRevision = 0;
    // Live environment records, oldest first.
    QList<ChartRecord> envChartData {};
    ChartQueryData1 chartQuery {};
    // Rows of the last history load, as the store gave them (newest first).
    QList<ChartRecord> historyData {};

    bool operator==(const MeasurementChartState&) const = default;
};

Q_DECLARE_METATYPE(MeasurementChartState)
