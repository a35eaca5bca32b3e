/*
 * Derives what the chart, tooltip and table show from one DataViewInput. setInput stores the input
 * and builds m_ascending, the row indices in time order; chartSeries, timeSpan and nearestRow
 * depend on it, so the rows must not change without rebuilding it. Table and tooltip rows are
 * indices in the input's own order, and nearestRow returns such an index. Hidden series are
 * remembered by key and setInput leaves them alone, so a series stays hidden when new rows arrive.
 */
#include "ui/device_home/logic/data_view_model.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_time_chart.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numeric>

void DataViewModel::setInput(DataViewInput input)
{
    m_input = std::move(input);
    const DataRows& rows = m_input.rows;
    const int n = rows.size();
    m_ascending.resize(static_cast<size_t>(n));
    bool descending = true;
    bool ascending = true;
    // One pass tests both orders and stops once neither holds. Equal neighbours fit both, so no
    // rows, one row or all-equal times count as ascending.
    for (int i = 1; i < n && (descending || ascending); ++i) {
        const qint64 prev = rows.timestampMs(i - 1);
        const qint64 cur = rows.timestampMs(i);
        descending = descending && cur <= prev;
        ascending = ascending && cur >= prev;
    }
    if (ascending) {
        std::iota(m_ascending.begin(), m_ascending.end(), 0);
    } else if (descending) {
        for (int i = 0; i < n; ++i) {
            // Newest-first rows only need reversing, which avoids a sort: times 30, 20, 10 give
            // the indices 2, 1, 0.
            m_ascending[static_cast<size_t>(i)] = n - 1 - i;
        }
    } else {
        std::iota(m_ascending.begin(), m_ascending.end(), 0);
        // The stable sort keeps rows with equal times in their input order.
        std::stable_sort(m_ascending.begin(), m_ascending.end(),
            [&rows](int a, int b) { return rows.timestampMs(a) < rows.timestampMs(b); });
    }
}

void DataViewModel::toggleHidden(const QString& key)
{
    // remove returns false when the key wasn't hidden, which makes this a toggle.
    if (!m_hidden.remove(key)) {
        m_hidden.insert(key);
    }
}

QList<Field> DataViewModel::visibleSeries() const
{
    QList<Field> visible;
    for (const Field& f : m_input.series) {
        if (!m_hidden.contains(f.key)) {
            visible.append(f);
        }
    }
    return visible;
}

QString DataViewModel::heading() const
{
    return m_input.isRealtime ? AppL10n::current().realtimeData() : AppL10n::current().historicalData();
}

QString DataViewModel::modeButtonText() const
{
    return m_tableMode ? AppL10n::current().showChart() : AppL10n::current().showTable();
}

HomeIcon DataViewModel::modeButtonIcon() const
{
    return m_tableMode ? HomeIcon::table : HomeIcon::lineChart;
}

DataViewModel::ChartBody DataViewModel::chartBody() const
{
    // Tested before the hidden series, so an empty input reports missing data even when every
    // series is hidden.
    if (m_input.rows.isEmpty()) {
        return ChartBody::noData;
    }
    if (visibleSeries().isEmpty()) {
        return ChartBody::allHidden;
    }
    return ChartBody::chart;
}

QString DataViewModel::chartMessage() const
{
    switch (chartBody()) {
    case ChartBody::noData:
        return AppL10n::current().noDataAvailable();
    case ChartBody::allHidden:
        return AppL10n::current().allSeriesHidden();
    case ChartBody::chart:
        break;
    }
    return {};
}

// One range over all the given series, taken from finite numbers only; none when there are no such
// numbers.
std::optional<ValueRange> DataViewModel::valueRangeOf(const DataRows& rows, const QList<Field>& visible)
{
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (const Field& f : visible) {
        const QList<DataValue>* column = rows.column(f.key);
        if (!column) {
            continue;
        }
        for (const DataValue& v : *column) {
            if (!v.isNumber()) {
                continue;
            }
            const double x = v.toReal();
            if (!std::isfinite(x)) {
                continue;
            }
            // The first number sets both ends; starting from the initial 0 would stretch the range
            // to include zero.
            if (!any) {
                lo = hi = x;
                any = true;
            } else {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // A flat line would give a range of zero height, so it is widened by a tenth of its size each
    // way: 50 gives 45 to 55, and -20 gives -22 to -18. Zero has no size to scale by and gets -1
    // to 1.
    if (lo == hi) {
        const double pad = lo == 0 ? 1.0 : std::abs(lo) / 10.0;
        lo -= pad;
        hi += pad;
    }
    return ValueRange {lo, hi};
}

// Cuts each visible series into runs of consecutive finite values in time order, so a missing
// value leaves a gap instead of a joining line. Values 1, 2, missing, 3 give runs of two points
// and one point, with a pointCount of 3. A series without a column still gets an entry, with no
// runs.
QList<SeriesRuns> DataViewModel::chartSeries(int buckets) const
{
    QList<SeriesRuns> result;
    const DataRows& rows = m_input.rows;
    for (const Field& f : visibleSeries()) {
        SeriesRuns series;
        series.field = f;
        const QList<DataValue>* column = rows.column(f.key);
        if (column) {
            QList<QPointF> run;
            run.reserve(static_cast<qsizetype>(m_ascending.size()));
            for (int i : m_ascending) {
                const DataValue& v = column->at(i);
                const double y = v.toReal();
                if (std::isfinite(y)) {
                    run.append(QPointF(static_cast<double>(rows.timestampMs(i)), y));
                } else if (!run.isEmpty()) {
                    // Counted before decimation, so pointCount is the number of real samples, not
                    // of points drawn.
                    series.pointCount += static_cast<int>(run.size());
                    series.runs.append(decimatedRun(run, buckets));
                    run = {};
                }
            }
            // The last run has no gap after it to close it, so it is added here.
            if (!run.isEmpty()) {
                series.pointCount += static_cast<int>(run.size());
                series.runs.append(decimatedRun(run, buckets));
            }
        }
        result.append(std::move(series));
    }
    return result;
}

// The earliest and latest row times; a single row gives the same time twice, a span of zero.
std::optional<std::pair<qint64, qint64>> DataViewModel::timeSpan() const
{
    if (m_ascending.empty()) {
        return std::nullopt;
    }
    return std::make_pair(m_input.rows.timestampMs(m_ascending.front()), m_input.rows.timestampMs(m_ascending.back()));
}

std::optional<int> DataViewModel::nearestRow(double timeMs) const
{
    if (m_ascending.empty()) {
        return std::nullopt;
    }
    const DataRows& rows = m_input.rows;
    // Finds the first row not earlier than timeMs by binary search, which is valid only because
    // m_ascending is in time order.
    const auto it = std::lower_bound(m_ascending.begin(), m_ascending.end(), timeMs,
        [&rows](int row, double t) { return static_cast<double>(rows.timestampMs(row)) < t; });
    // Later than every row: the last one is nearest.
    if (it == m_ascending.end()) {
        return m_ascending.back();
    }
    if (it == m_ascending.begin()) {
        return *it;
    }
    const int after = *it;
    const int before = *(it - 1);
    const double dAfter = static_cast<double>(rows.timestampMs(after)) - timeMs;
    const double dBefore = timeMs - static_cast<double>(rows.timestampMs(before));
    // A tie goes to the earlier row: between 1000 and 2000, a time of 1500 picks 1000.
    return dBefore <= dAfter ? before : after;
}

QString DataViewModel::timeLabel(double timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(timeMs))).toString(QStringLiteral("HH:mm"));
}

QString DataViewModel::valueLabel(double value)
{
    // Missing values and texts arrive here as NaN from toReal and show as a dash.
    if (!std::isfinite(value)) {
        return QStringLiteral("-");
    }
    return QString::number(value, 'f', 2);
}

QStringList DataViewModel::tooltipLines(int row, const QString& timeFormat) const
{
    QStringList lines;
    // An index left over from a longer input gives no lines instead of reading past the rows.
    if (row < 0 || row >= m_input.rows.size()) {
        return lines;
    }
    lines.append(AppL10n::current().chartTime() + QStringLiteral(": ")
        + QDateTime::fromMSecsSinceEpoch(m_input.rows.timestampMs(row)).toString(timeFormat));
    for (const Field& f : visibleSeries()) {
        lines.append(f.label + QStringLiteral(": ") + valueLabel(m_input.rows.value(row, f.key).toReal()));
    }
    return lines;
}

QString DataViewModel::tableHeader(int column) const
{
    if (column == 0) {
        return AppL10n::current().chartTime();
    }
    // Column 0 is the time, so column 1 is series 0. The full series list is used, so hiding a
    // series in the chart doesn't remove its table column.
    const Field& f = m_input.series.at(column - 1);
    return f.label + QStringLiteral("(") + f.unit + QStringLiteral(")");
}

QString DataViewModel::tableCell(int row, int column) const
{
    if (column == 0) {
        return QDateTime::fromMSecsSinceEpoch(m_input.rows.timestampMs(row))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // The table shows the unrounded value, unlike the tooltip: 21.456 stays "21.456" here and
    // reads "21.46" there.
    return m_input.rows.value(row, m_input.series.at(column - 1).key).toText();
}
