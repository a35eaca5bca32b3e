#pragma once

#include "platform/monitoring_point.h"
#include "ui/projects/logic/point_telemetry_rules.h"

#include <QColor>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The rules of the point data page's controls that need no display: what the selection
// rows read, the labels of presets and intervals, the custom range a picked date gives,
// the metric picker's choices, the chart's colours and time format, and the point
// picker's temporary selection.
namespace pointdata {

// The history presets in their order, and the day count of a key (3 for any other).
inline const QStringList kPresetKeys {
    QStringLiteral("3d"), QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("90d")};
inline const QString kCustomPreset = QStringLiteral("custom");
int presetDays(const QString& key);

// The aggregation intervals offered: 2, 5, 10, 12 and 24 hours.
inline constexpr std::array<std::int64_t, 5> kIntervalsMs {7'200'000, 18'000'000, 36'000'000, 43'200'000, 86'400'000};

// A duration's label: whole days when its whole hours are exactly whole days (at least
// one), else whole hours.
struct DurationLabel {
    bool days = false;
    std::int64_t count = 0;

    bool operator==(const DurationLabel&) const = default;
};
DurationLabel durationLabel(std::int64_t ms);

// "Current monitoring point:": none selected, the labels of one to three joined by "、",
// or the count of more.
QString pointSelectionText(const std::vector<brenmor_client::MonitoringPoint>& selected, const QString& notSelected,
    const std::function<QString(int)>& manySelected);

// The custom range after a date was picked: the start at 00:00:00.000 of its day, the
// end at 23:59:59.999 of its day; a start after the end moves the end to the end of the
// start's day, an end before the start moves the start to the start of the end's day.
struct CustomRange {
    QDateTime start;
    QDateTime end;

    bool operator==(const CustomRange&) const = default;
};
CustomRange pickCustomDate(CustomRange range, bool isStart, const QDate& picked);

// The metric picker's choices (sorted without regard to case) and where it starts: the
// selected metric's row, else the first.
QStringList metricChoices(const std::vector<brenmor_client::MonitoringPoint>& selected);
int metricStartIndex(const QStringList& choices, const std::optional<QString>& selected);

// The chart's colours: orange, blue, green, red, purple, teal, pink, amber, cyan, indigo,
// by position among the points with values, round again after ten.
QColor pointColor(int position);
// The selected points (in their order) whose series holds a value.
std::vector<brenmor_client::MonitoringPoint> pointsWithValues(
    const std::vector<brenmor_client::MonitoringPoint>& selected, const PointSeries& series);
// The time axis's label format: "HH:mm" for realtime and for a history range of at most
// one day, "MM-dd" otherwise (also without a range).
QString chartTimeFormat(PointViewMode mode, const std::optional<TelemetryQueryParams>& lastQuery);

// The point picker's temporary selection of point ids.
class PointPickerSelection {
public:
    PointPickerSelection(const std::vector<brenmor_client::MonitoringPoint>& points,
        const std::vector<brenmor_client::MonitoringPoint>& selected);

    void toggle(const QString& id, bool ticked);
    void setAll(bool ticked);
    bool allTicked() const;
    bool ticked(const QString& id) const { return m_ticked.contains(id); }
    int count() const { return static_cast<int>(m_ticked.size()); }
    int total() const { return static_cast<int>(m_points.size()); }
    // The project's points whose id is ticked, in the project's order.
    std::vector<brenmor_client::MonitoringPoint> confirmed() const;

private:
    std::vector<brenmor_client::MonitoringPoint> m_points;
    QSet<QString> m_ids;
    QSet<QString> m_ticked;
};

} // namespace pointdata
