/*
 * Turns each user action into a changed copy of the query it is given, returned with an optional
 * toast; the caller's query is not modified. An edit without a query means there is nothing to
 * send. Picking a tag sets the mode and the duration and, for a fixed span, computes both ends
 * from the clock. Picking a start or an end by hand clears the duration, so the fixed span is no
 * longer marked as selected.
 */
#include "ui/device_home/logic/chart_query_row_model.h"

#include "app/l10n/app_l10n.h"

namespace {

ChartQueryEdit send(const ChartQueryData1& q)
{
    return ChartQueryEdit {q, {}};
}

QDateTime at(const QDate& day, const QTime& time)
{
    // Seconds are dropped to match the minute precision of timeFieldText: 10:15:42 becomes
    // 10:15:00.
    return QDateTime(day, QTime(time.hour(), time.minute(), 0));
}

} // namespace

std::optional<MeasurementMetricGroup> ChartQueryRowModel::shownMetricGroup(const ChartQueryData1& q)
{
    if (q.chartMetricGroup && belongsTo(*q.chartMetricGroup, q.chartType)) {
        return q.chartMetricGroup;
    }
    const QList<MetricGroupItem> groups = getMetricGroupList(q.chartType);
    if (groups.isEmpty()) {
        return std::nullopt;
    }
    return groups.first().group;
}

bool ChartQueryRowModel::isRealtimeTagSelected(const ChartQueryData1& q, const TimeOption& option)
{
    return q.isRealtime && q.rangeDuration == option.duration;
}

bool ChartQueryRowModel::isHistoryTagSelected(const ChartQueryData1& q, const TimeOption& option)
{
    // Two empty durations compare equal, so a range picked by hand selects the "Customize" tag in
    // history mode.
    return !q.isRealtime && q.rangeDuration == option.duration;
}

QString ChartQueryRowModel::timeFieldText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

ChartQueryEdit ChartQueryRowModel::pickChartType(const ChartQueryData1& q, MeasurementType type) const
{
    return send(q.withChartType(type));
}

ChartQueryEdit ChartQueryRowModel::pickMetricGroup(const ChartQueryData1& q, MeasurementMetricGroup group) const
{
    ChartQueryData1 next = q;
    next.chartMetricGroup = group;
    // Passing the current type puts the new group through the same withChartType step that
    // pickChartType uses.
    return send(next.withChartType(next.chartType));
}

ChartQueryEdit ChartQueryRowModel::pickTarget(const ChartQueryData1& q, const QString& targetId) const
{
    if (targetId.isEmpty()) {
        return {};
    }
    ChartQueryData1 next = q;
    next.targetId = targetId;
    return send(next);
}

ChartQueryEdit ChartQueryRowModel::pickTag(ChartQueryData1 q, const TimeOption& option, bool realtime) const
{
    q.isRealtime = realtime;
    q.rangeDuration = option.duration;
    // "Customize" has no duration and keeps the current start and end as the range to edit.
    if (option.duration) {
        // The clock is read once so that the ends lie exactly the duration apart: 300 s picked at
        // 12:00:00 gives 11:55:00 to 12:00:00.
        const QDateTime now = m_now();
        q.endTime = now;
        q.startTime = now.addSecs(-option.duration->count());
    }
    return send(q);
}

ChartQueryEdit ChartQueryRowModel::pickRealtime(const ChartQueryData1& q, const TimeOption& option) const
{
    return pickTag(q, option, true);
}

ChartQueryEdit ChartQueryRowModel::pickHistory(const ChartQueryData1& q, const TimeOption& option) const
{
    ChartQueryEdit edit = pickTag(q, option, false);
    if (q.chartType == MeasurementType::displacement && !q.targetId) {
        edit.toast = AppL10n::current().noTargetSelected(); // the change still goes out
    }
    return edit;
}

ChartQueryEdit ChartQueryRowModel::pickStart(const ChartQueryData1& q, const QDate& day, const QTime& time) const
{
    ChartQueryData1 next = q;
    next.startTime = at(day, time);
    next.rangeDuration.reset();
    ChartQueryEdit edit;
    // Equal times are accepted. A later start is moved to one hour before the end, which stays:
    // start 11:30 with end 10:00 becomes 09:00. The corrected query is sent together with the
    // toast.
    if (next.startTime > next.endTime) {
        edit.toast = AppL10n::current().startAfterEnd();
        next.startTime = next.endTime.addSecs(-3600);
    }
    edit.query = next;
    return edit;
}

ChartQueryEdit ChartQueryRowModel::pickEnd(const ChartQueryData1& q, const QDate& day, const QTime& time) const
{
    ChartQueryData1 next = q;
    next.endTime = at(day, time);
    next.rangeDuration.reset();
    ChartQueryEdit edit;
    if (next.startTime > next.endTime) {
        edit.toast = AppL10n::current().startAfterEnd();
        // Here the start stays and the end moves: end 09:00 with start 10:00 becomes 11:00.
        next.endTime = next.startTime.addSecs(3600);
    }
    edit.query = next;
    return edit;
}

ChartQueryEdit ChartQueryRowModel::pickFilter(const ChartQueryData1& q, FilterMethod filter) const
{
    ChartQueryData1 next = q;
    next.filterMethod = filter;
    return send(next);
}

ChartQueryEdit ChartQueryRowModel::pickInterval(const ChartQueryData1& q, qint64 milliseconds) const
{
    ChartQueryData1 next = q;
    next.groupTime = milliseconds;
    return send(next);
}

ChartQueryEdit ChartQueryRowModel::editMaxDataCount(const ChartQueryData1& q, const QString& text) const
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // Empty text, text that isn't an integer and a number too large for 64 bits all clear ok; they
    // send nothing, as do zero and negative numbers.
    if (!ok || value <= 0) {
        return {};
    }
    ChartQueryData1 next = q;
    next.maxDataCount = value;
    return send(next);
}
