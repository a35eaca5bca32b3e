/*
 * Holds the rules behind the point page's controls as plain functions over their arguments, plus
 * one small class with state. The functions turn presets, durations, dates, metrics and positions
 * into what the page shows. The picker class copies the project's points and edits a set of ticked
 * ids, so the caller's selection stays unchanged until it takes the confirmed points.
 */
#include "ui/projects/logic/point_detail_rules.h"

#include "kit/kit_colors.h"

#include <algorithm>

using brenmor_client::MonitoringPoint;

namespace pointdata {

int presetDays(const QString& key)
{
    static const std::array<int, 4> days {3, 7, 30, 90};
    // The position in kPresetKeys selects the day count, so both lists must keep the same order
    // and length: "30d" is at index 2 and gives 30.
    const int index = static_cast<int>(kPresetKeys.indexOf(key));
    return index < 0 ? 3 : days[static_cast<std::size_t>(index)];
}

DurationLabel durationLabel(std::int64_t ms)
{
    const std::int64_t hours = ms / 3'600'000;
    const std::int64_t days = ms / 86'400'000;
    // Both counts are rounded down, so 88,000,000 ms is 24 hours and reads as 1 day, while
    // 90,000,000 ms is 25 hours and stays in hours.
    if (days >= 1 && hours == days * 24) {
        return {true, days};
    }
    return {false, hours};
}

QString pointSelectionText(const std::vector<MonitoringPoint>& selected, const QString& notSelected,
    const std::function<QString(int)>& manySelected)
{
    if (selected.empty()) {
        return notSelected;
    }
    if (selected.size() > 3) {
        return manySelected(static_cast<int>(selected.size()));
    }
    QStringList labels;
    for (const MonitoringPoint& point : selected) {
        labels << point.label;
    }
    return labels.join(QStringLiteral("、"));
}

CustomRange pickCustomDate(CustomRange range, bool isStart, const QDate& picked)
{
    const QDateTime dayStart(picked, QTime(0, 0));
    const QDateTime dayEnd(picked, QTime(23, 59, 59, 999));
    if (isStart) {
        range.start = dayStart;
        // Picking a start of 10 May with an end on 5 May moves the end to 10 May 23:59:59.999, so
        // the range covers that one day.
        if (range.start > range.end) {
            range.end = dayEnd;
        }
    } else {
        range.end = dayEnd;
        if (range.end < range.start) {
            range.start = dayStart;
        }
    }
    return range;
}

QStringList metricChoices(const std::vector<MonitoringPoint>& selected)
{
    QStringList choices;
    for (const QString& metric : availableMetrics(selected)) {
        choices << metric;
    }
    std::stable_sort(choices.begin(), choices.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return choices;
}

int metricStartIndex(const QStringList& choices, const std::optional<QString>& selected)
{
    if (choices.isEmpty()) {
        return 0;
    }
    const int index = selected ? static_cast<int>(choices.indexOf(*selected)) : -1;
    // A missing metric gives -1, which the clamp raises to row 0. The empty list has to return
    // earlier, because the upper bound would then be -1, below the lower one.
    return std::clamp(index, 0, static_cast<int>(choices.size()) - 1);
}

QColor pointColor(int position)
{
    const int count = static_cast<int>(kitPalette(KitPalette::pointLines).size());
    // The remainder of a negative number is negative in C++, so count is added and the remainder
    // taken again: with ten colours, -1 gives 9 and 12 gives 2.
    return kitPaletteColor(KitPalette::pointLines, static_cast<std::size_t>(((position % count) + count) % count));
}

std::vector<MonitoringPoint> pointsWithValues(const std::vector<MonitoringPoint>& selected, const PointSeries& series)
{
    std::vector<MonitoringPoint> out;
    for (const MonitoringPoint& point : selected) {
        const auto it = series.find(point.id.id());
        if (it != series.end() && !it->second.empty()) {
            out.push_back(point);
        }
    }
    return out;
}

QString chartTimeFormat(PointViewMode mode, const std::optional<TelemetryQueryParams>& lastQuery)
{
    if (mode == PointViewMode::realtime || (lastQuery && lastQuery->isWithinOneDay())) {
        return QStringLiteral("HH:mm");
    }
    return QStringLiteral("MM-dd");
}

PointPickerSelection::PointPickerSelection(
    const std::vector<MonitoringPoint>& points, const std::vector<MonitoringPoint>& selected)
    : m_points(points)
{
    for (const MonitoringPoint& point : m_points) {
        m_ids.insert(point.id.id());
    }
    for (const MonitoringPoint& point : selected) {
        m_ticked.insert(point.id.id());
    }
}

void PointPickerSelection::toggle(const QString& id, bool ticked)
{
    if (ticked) {
        m_ticked.insert(id);
    } else {
        m_ticked.remove(id);
    }
}

void PointPickerSelection::setAll(bool ticked)
{
    // Replaces the whole set, so ids ticked earlier that are not among the project's points are
    // dropped as well.
    m_ticked = ticked ? m_ids : QSet<QString>();
}

bool PointPickerSelection::allTicked() const
{
    return !m_ids.isEmpty() && m_ticked.size() == m_ids.size();
}

std::vector<MonitoringPoint> PointPickerSelection::confirmed() const
{
    std::vector<MonitoringPoint> out;
    // Walking the points rather than the ticked ids gives the project's order and leaves out
    // ticked ids that match no point.
    for (const MonitoringPoint& point : m_points) {
        if (m_ticked.contains(point.id.id())) {
            out.push_back(point);
        }
    }
    return out;
}

} // namespace pointdata
