/*
 * Turns telemetry lines into chart lines and answers the pointer over them. render() works out the
 * ranges, sets the axes, then fills m_drawn with plain points, thinned where long, and hands the
 * canvas pointers into it. pointAt() maps the pointer's x back to a time and picks the nearest
 * point from m_drawn, which paintOverlay() marks and labels. The pointer position is kept between
 * renders, so new data moves the selection without a mouse event. The canvas may be absent, which
 * leaves m_used at 0 and no line to select.
 */
#include "ui/projects/point_chart_view.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/chart_canvas.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_time_chart.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSingleValueSpanMs = 60'000;

} // namespace

PointChartView::PointChartView(QWidget* parent)
    : TimeChartHost(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ChartModuleView::Events events;
    // The pointer selects; the chart's own handling follows.
    events.mouseMoved = [this](QMouseEvent* event) {
        pointAt(event->position());
        return false;
    };
    events.mousePressed = [this](QMouseEvent* event) {
        pointAt(event->position());
        return false;
    };
    // The chart neither zooms nor scrolls: the wheel scrolls the page.
    events.wheel = [](QWheelEvent* event) { event->ignore(); };
    events.left = [this] { pointerLeft(); };
    events.paintOverlay = [this](QPainter* painter) { paintOverlay(painter); };
    placeChart(std::move(events), layout, [] { return KitResources::style().secondaryText; });
    if (!m_canvas) {
        return;
    }
    m_canvas->setTimeTickCount(4);
    KitResources::followStyle(
        m_canvas->widget(), [this] { m_canvas->setAxisTextColor(KitResources::style().secondaryText); });
}

PointChartView::~PointChartView()
{
    dropChart(); // first: its events call into this view
}

void PointChartView::render(const std::vector<Line>& lines, const QString& metric, const QString& timeFormat)
{
    m_timeFormat = timeFormat;
    if (!m_canvas) {
        return;
    }
    // The ranges of all lines.
    double tLo = std::numeric_limits<double>::max();
    double tHi = std::numeric_limits<double>::lowest();
    double vLo = std::numeric_limits<double>::max();
    double vHi = std::numeric_limits<double>::lowest();
    for (const Line& line : lines) {
        for (const TelemetryPoint& p : *line.values) {
            tLo = std::min(tLo, static_cast<double>(p.ts));
            tHi = std::max(tHi, static_cast<double>(p.ts));
            vLo = std::min(vLo, p.value);
            vHi = std::max(vHi, p.value);
        }
    }
    // No value was read, so the starting limits are still crossed; both axes fall back to 0 to 1.
    if (tLo > tHi) {
        tLo = 0;
        tHi = 1;
        vLo = 0;
        vHi = 1;
    }
    // Under a millisecond apart means a single moment: a lone value at 100,000 ms gets an axis
    // from 70,000 to 130,000.
    if (tHi - tLo < 1) {
        tLo -= kSingleValueSpanMs / 2;
        tHi += kSingleValueSpanMs / 2;
    }
    // A flat line needs some height for the axis: values of 5 give 4 to 6 before niceRange() sees
    // them.
    if (vHi - vLo < 1e-9) {
        vLo -= 1;
        vHi += 1;
    }
    const int ticks = m_canvas->valueTickCount();
    const ChartNiceRange nice = m_canvas->niceRange(vLo, vHi, ticks);

    // The axes first, on lines emptied of their old points: the chart outlines every line
    // again at each change of an axis, so full lines would be outlined twice more.
    const auto xLo = static_cast<qint64>(tLo);
    const auto xHi = static_cast<qint64>(std::ceil(tHi));
    const auto [yMin, yMax] = m_canvas->valueRange();
    const auto [shownLo, shownHi] = m_canvas->timeRange();
    if (nice.min != yMin || nice.max != yMax || xLo != shownLo || xHi != shownHi) {
        m_canvas->clearLines();
        m_canvas->setValueRange(nice.min, nice.max, ticks);
        m_canvas->setTimeRange(xLo, xHi);
    }
    m_canvas->setTimeFormat(timeFormat);
    m_canvas->setValueTitle(metric);

    // Two points per two pixels of plot width draw the same line as thousands.
    const int buckets = std::max(100, static_cast<int>(m_canvas->plotArea().width() / 2));
    m_drawn.clear();
    m_drawn.reserve(lines.size());
    for (const Line& line : lines) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.values->size()));
        for (const TelemetryPoint& p : *line.values) {
            points.append(QPointF(static_cast<double>(p.ts), p.value));
        }
        // 300 values still make a curve, 301 go through decimatedRun(). With a plot 800 pixels
        // wide that is 400 buckets; the floor of 100 covers a plot that is narrow or has no width
        // yet.
        const bool curve = points.size() <= kSmoothLimit;
        m_drawn.push_back(Drawn {line.key, line.color, curve, curve ? points : decimatedRun(points, buckets)});
    }
    std::vector<ChartLine> shown;
    shown.reserve(m_drawn.size());
    // The canvas gets pointers into m_drawn, so they are taken only after its last element is in
    // place.
    for (const Drawn& line : m_drawn) {
        ChartLine one;
        one.points = &line.points;
        one.pen = QPen(line.color, 2);
        one.smooth = line.smooth;
        shown.push_back(one);
    }
    m_canvas->setLines(shown);
    m_used = static_cast<int>(m_drawn.size());
    // m_selected holds a copy of a value that may be gone from the new lines, so the selection is
    // made again at the last pointer position.
    if (m_pointer) {
        pointAt(*m_pointer);
    }
    viewport()->update();
}

void PointChartView::setTimeTitle(const QString& title)
{
    if (m_canvas) {
        m_canvas->setTimeTitle(title);
    }
}

QString PointChartView::timeFormat() const
{
    return m_canvas ? m_canvas->timeFormat() : m_timeFormat;
}

int PointChartView::drawnPointCount(int index) const
{
    return index >= 0 && index < m_used ? static_cast<int>(m_drawn.at(index).points.size()) : 0;
}

bool PointChartView::smooth(int index) const
{
    return index >= 0 && index < m_used && m_drawn.at(index).smooth;
}

QColor PointChartView::lineColor(int index) const
{
    return index >= 0 && index < m_used ? m_drawn.at(index).color : QColor();
}

QString PointChartView::tooltipText() const
{
    if (!m_selected) {
        return {};
    }
    return m_selected->key + QStringLiteral(": ") + QString::number(m_selected->value, 'f', 2);
}

void PointChartView::pointAt(const QPointF& pos)
{
    // Kept even when nothing can be selected, so that a later render() with values selects under a
    // resting pointer.
    m_pointer = pos;
    m_selected.reset();
    const QRectF plot = m_canvas ? m_canvas->plotArea() : QRectF();
    if (m_used == 0 || plot.width() <= 0) {
        viewport()->update();
        return;
    }
    const auto [shownLo, shownHi] = m_canvas->timeRange();
    const auto lo = static_cast<double>(shownLo);
    const auto hi = static_cast<double>(shownHi);
    // With the plot from x = 50, 200 wide, and an axis of 0 to 1000, a pointer at x = 100 means
    // time 250. Left or right of the plot the time runs past the axis, and an end point gets
    // selected.
    const double t = lo + (pos.x() - plot.left()) / plot.width() * (hi - lo);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < m_used; ++i) {
        const QList<QPointF>& points = m_drawn.at(i).points;
        // Needs points in rising time order. It finds the first point at or after t; the nearest
        // is that one or the one before.
        const auto it = std::lower_bound(
            points.begin(), points.end(), t, [](const QPointF& p, double time) { return p.x() < time; });
        // At the first point there is none before, so the same one is tried twice, which the
        // strict comparison below ignores. An empty line yields end() twice and is passed over.
        for (auto candidate : {it, it == points.begin() ? it : std::prev(it)}) {
            if (candidate == points.end()) {
                continue;
            }
            const double distance = std::abs(candidate->x() - t);
            // For t = 15 between points at 10 and 20 the later one wins, being tried first;
            // between lines, the earlier line.
            if (distance < best) {
                best = distance;
                m_selected = Selected {m_drawn.at(i).key, candidate->x(), candidate->y()};
            }
        }
    }
    viewport()->update();
}

void PointChartView::pointerLeft()
{
    m_pointer.reset();
    m_selected.reset();
    viewport()->update();
}

void PointChartView::paintOverlay(QPainter* painter)
{
    if (!m_pointer || !m_selected) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF plot = m_canvas->plotArea();
    const QPointF p = *m_pointer;
    if (plot.contains(p)) {
        painter->setPen(QPen(kitColor(KitColor::chartCrosshair), 1, Qt::DashLine));
        painter->drawLine(QPointF(p.x(), plot.top()), QPointF(p.x(), plot.bottom()));
        painter->drawLine(QPointF(plot.left(), p.y()), QPointF(plot.right(), p.y()));
    }
    // The selected value's point.
    const QPointF at = m_canvas->positionOf(QPointF(m_selected->ts, m_selected->value));
    painter->setPen(QPen(kitColor(KitColor::chartPointRing), 1.5));
    painter->setBrush(kitColor(KitColor::chartCrosshair));
    painter->drawEllipse(at, 4, 4);

    // The tooltip above and to the right of the pointer, kept inside the view.
    QFont tipFont = font();
    tipFont.setPixelSize(12);
    painter->setFont(tipFont);
    const QFontMetricsF fm(tipFont);
    const QString text = tooltipText();
    QRectF tip(0, 0, fm.horizontalAdvance(text) + 16, fm.height() + 10);
    tip.moveBottomLeft(p + QPointF(10, -10));
    // Flips to the pointer's left: in a view 400 wide, a tooltip of 100 at pointer x 350 would end
    // at 460, so its right edge goes to 340.
    if (tip.right() > width() - 2) {
        tip.moveRight(p.x() - 10);
    }
    if (tip.top() < 2) {
        tip.moveTop(2);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(kitColor(KitColor::chartBadge));
    painter->drawRoundedRect(tip, 4, 4);
    painter->setPen(kitColor(KitColor::onAccent));
    painter->drawText(tip, Qt::AlignCenter, text);
}
