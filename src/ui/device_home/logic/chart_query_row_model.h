#pragma once

#include "ui/device_home/logic/chart_query.h"

#include <functional>

// What one user action in the chart query row does: the query to send (if any) and a
// toast to show (if any).
struct ChartQueryEdit {
    std::optional<ChartQueryData1> query;
    QString toast;
};

// The rules of the chart query row: what it shows for a query and the query each
// action sends. It keeps no query of its own.
class ChartQueryRowModel {
public:
    using Clock = std::function<QDateTime()>;
    explicit ChartQueryRowModel(Clock now = &QDateTime::currentDateTime)
        : m_now(std::move(now))
    {
    }

    static bool showsMetricGroup(const ChartQueryData1& q) { return q.chartType != MeasurementType::displacement; }
    static bool showsTargetBox(const ChartQueryData1& q) { return q.chartType == MeasurementType::displacement; }
    static bool showsTimeFields(const ChartQueryData1& q) { return !q.isRealtime; }
    static bool showsIntervals(const ChartQueryData1& q) { return q.filterMethod != FilterMethod::none; }
    // The metric group the drop-down shows: the query's when it belongs to the type,
    // else the type's first group.
    static std::optional<MeasurementMetricGroup> shownMetricGroup(const ChartQueryData1& q);
    static bool isRealtimeTagSelected(const ChartQueryData1& q, const TimeOption& option);
    static bool isHistoryTagSelected(const ChartQueryData1& q, const TimeOption& option);
    static QString timeFieldText(const QDateTime& time); // "yyyy-MM-dd HH:mm"
    static QDate earliestPickableDate() { return QDate(2020, 1, 1); }
    QDate latestPickableDate() const { return m_now().date(); }

    ChartQueryEdit pickChartType(const ChartQueryData1& q, MeasurementType type) const;
    ChartQueryEdit pickMetricGroup(const ChartQueryData1& q, MeasurementMetricGroup group) const;
    // A confirmed target id; an empty id (a confirmation without a choice) changes nothing.
    ChartQueryEdit pickTarget(const ChartQueryData1& q, const QString& targetId) const;
    ChartQueryEdit pickRealtime(const ChartQueryData1& q, const TimeOption& option) const;
    ChartQueryEdit pickHistory(const ChartQueryData1& q, const TimeOption& option) const;
    ChartQueryEdit pickStart(const ChartQueryData1& q, const QDate& day, const QTime& time) const;
    ChartQueryEdit pickEnd(const ChartQueryData1& q, const QDate& day, const QTime& time) const;
    ChartQueryEdit pickFilter(const ChartQueryData1& q, FilterMethod filter) const;
    ChartQueryEdit pickInterval(const ChartQueryData1& q, qint64 milliseconds) const;
    // Every edit of the maximum data amount: sent when it reads as an integer above 0.
    ChartQueryEdit editMaxDataCount(const ChartQueryData1& q, const QString& text) const;

private:
    ChartQueryEdit pickTag(ChartQueryData1 q, const TimeOption& option, bool realtime) const;

    Clock m_now;
};
