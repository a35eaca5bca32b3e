#pragma once

#include "app/device_page/home_icons.h"
#include "ui/device_home/logic/data_view_input.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

// The value range shared by the visible series of a chart.
struct ValueRange {
    double min = 0;
    double max = 0;

    bool operator==(const ValueRange&) const = default;
};

// The points of one visible series, oldest first, split at every sample that has no
// number for it (each run is drawn as a line of its own, so a missing value is a gap).
// x is the time in milliseconds since the epoch, y the value.
struct SeriesRuns {
    Field field;
    QList<QList<QPointF>> runs;
    int pointCount = 0;
};

// What the data view shows for its inputs and its own state (chart or table, hidden
// series). The widget renders it and hands it the user's input.
class DataViewModel {
public:
    enum class ChartBody { noData, allHidden, chart };

    void setInput(DataViewInput input);
    const DataViewInput& input() const { return m_input; }

    // View state; it survives every new input.
    bool tableMode() const { return m_tableMode; }
    void setTableMode(bool table) { m_tableMode = table; }
    bool isHidden(const QString& key) const { return m_hidden.contains(key); }
    void toggleHidden(const QString& key);
    QList<Field> visibleSeries() const;

    // Header row.
    QString heading() const;
    bool showsRefresh() const { return m_input.isRealtime; }
    QString modeButtonText() const;
    HomeIcon modeButtonIcon() const;

    // Chart.
    ChartBody chartBody() const;
    QString chartMessage() const; // the text shown in place of the chart, if any
    std::optional<ValueRange> valueRange() const { return valueRangeOf(m_input.rows, visibleSeries()); }
    static std::optional<ValueRange> valueRangeOf(const DataRows& rows, const QList<Field>& visible);
    // With `buckets` > 0, each run decimated to that many columns (decimatedRun).
    QList<SeriesRuns> chartSeries(int buckets = 0) const;
    // Earliest and latest sample time, when there are rows.
    std::optional<std::pair<qint64, qint64>> timeSpan() const;
    // The sample nearest `timeMs` along the time axis (an index into the input rows).
    std::optional<int> nearestRow(double timeMs) const;
    // The tooltip of a selected sample: its time (as `timeFormat`, the time axis's
    // format), then each visible series' value with two decimals.
    QStringList tooltipLines(int row, const QString& timeFormat = QStringLiteral("HH:mm")) const;
    // The crosshair's labels at a position given in time and value.
    static QString timeLabel(double timeMs);
    static QString valueLabel(double value);

    // Table: "Time", then per series (hidden ones too) "label(unit)".
    int tableColumnCount() const { return 1 + static_cast<int>(m_input.series.size()); }
    QString tableHeader(int column) const;
    int tableColumnWeight(int column) const { return column == 0 ? 3 : 2; }
    int tableRowCount() const { return m_input.rows.size(); }
    QString tableCell(int row, int column) const;

private:
    DataViewInput m_input;
    bool m_tableMode = false;
    QSet<QString> m_hidden;
    std::vector<int> m_ascending; // row indices, oldest first
};
