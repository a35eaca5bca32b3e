#include "ui/projects/point_chart_view.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_time_chart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QMouseEvent>
#include <QSplineSeries>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSingleValueSpanMs = 60'000;

} // namespace

PointChartView::PointChartView(QWidget* parent)
    : QChartView(parent)
    , m_chart(new QChart())
    , m_x(new QDateTimeAxis())
    , m_y(new QValueAxis())
{
    setUpTimeChart(this, m_chart, m_x, m_y);
    m_x->setTickCount(4);
    KitResources::followStyle(this, [this] {
        for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(m_x), static_cast<QAbstractAxis*>(m_y)}) {
            axis->setLabelsColor(KitResources::style().secondaryText);
            axis->setTitleBrush(KitResources::style().secondaryText);
        }
    });
}

QXYSeries* PointChartView::lineAt(int index, bool smooth)
{
    while (m_pool.size() <= index) {
        m_pool.append(nullptr);
    }
    QXYSeries* line = m_pool.at(index);
    if (line && (qobject_cast<QSplineSeries*>(line) != nullptr) == smooth) {
        return line;
    }
    if (line) {
        m_chart->removeSeries(line);
        delete line;
    }
    line = smooth ? new QSplineSeries() : new QLineSeries();
    m_chart->addSeries(line);
    line->attachAxis(m_x);
    line->attachAxis(m_y);
    m_pool[index] = line;
    return line;
}

void PointChartView::render(const std::vector<Line>& lines, const QString& metric, const QString& timeFormat)
{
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
    if (tLo > tHi) {
        tLo = 0;
        tHi = 1;
        vLo = 0;
        vHi = 1;
    }
    if (tHi - tLo < 1) {
        tLo -= kSingleValueSpanMs / 2;
        tHi += kSingleValueSpanMs / 2;
    }
    if (vHi - vLo < 1e-9) {
        vLo -= 1;
        vHi += 1;
    }
    m_nice.setTickCount(m_y->tickCount());
    m_nice.setRange(vLo, vHi);
    m_nice.applyNiceNumbers();

    // The axes first, on lines emptied of their old points: the chart outlines every line
    // again at each change of an axis, so full lines would be outlined twice more.
    const QDateTime xLo = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(tLo));
    const QDateTime xHi = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(tHi)));
    if (m_nice.min() != m_y->min() || m_nice.max() != m_y->max() || xLo != m_x->min() || xHi != m_x->max()) {
        for (QXYSeries* line : std::as_const(m_pool)) {
            if (line) {
                line->clear();
            }
        }
        m_y->setRange(m_nice.min(), m_nice.max());
        m_x->setRange(xLo, xHi);
    }
    if (m_x->format() != timeFormat) {
        m_x->setFormat(timeFormat);
    }
    if (m_y->titleText() != metric) {
        m_y->setTitleText(metric);
    }

    // Two points per two pixels of plot width draw the same line as thousands.
    const int buckets = std::max(100, static_cast<int>(m_chart->plotArea().width() / 2));
    m_keys.clear();
    int index = 0;
    for (const Line& line : lines) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.values->size()));
        for (const TelemetryPoint& p : *line.values) {
            points.append(QPointF(static_cast<double>(p.ts), p.value));
        }
        const bool curve = points.size() <= kSmoothLimit;
        QXYSeries* series = lineAt(index, curve);
        QPen pen(line.color, 2);
        if (series->pen() != pen) {
            series->setPen(pen);
        }
        series->replace(curve ? points : decimatedRun(points, buckets));
        series->setVisible(true);
        m_keys << line.key;
        ++index;
    }
    m_used = index;
    for (int i = index; i < m_pool.size(); ++i) {
        if (QXYSeries* unused = m_pool.at(i); unused && unused->count() > 0) {
            unused->clear();
            unused->setVisible(false);
        }
    }
    if (m_pointer) {
        pointAt(*m_pointer);
    }
    viewport()->update();
}

void PointChartView::setTimeTitle(const QString& title)
{
    m_x->setTitleText(title);
}

QString PointChartView::timeFormat() const
{
    return m_x->format();
}

int PointChartView::drawnPointCount(int index) const
{
    return index < m_used && m_pool.at(index) ? static_cast<int>(m_pool.at(index)->count()) : 0;
}

bool PointChartView::smooth(int index) const
{
    return index < m_used && qobject_cast<QSplineSeries*>(m_pool.at(index)) != nullptr;
}

QColor PointChartView::lineColor(int index) const
{
    return index < m_used && m_pool.at(index) ? m_pool.at(index)->pen().color() : QColor();
}

QString PointChartView::tooltipText() const
{
    if (!m_selected) {
        return {};
    }
    return m_selected->key + QStringLiteral(": ") + QString::number(m_selected->value, 'f', 2);
}

QRectF PointChartView::plotRectInView() const
{
    return mapFromScene(m_chart->mapToScene(m_chart->plotArea())).boundingRect();
}

void PointChartView::pointAt(const QPointF& pos)
{
    m_pointer = pos;
    m_selected.reset();
    const QRectF plot = plotRectInView();
    if (m_used == 0 || plot.width() <= 0) {
        viewport()->update();
        return;
    }
    const double lo = static_cast<double>(m_x->min().toMSecsSinceEpoch());
    const double hi = static_cast<double>(m_x->max().toMSecsSinceEpoch());
    const double t = lo + (pos.x() - plot.left()) / plot.width() * (hi - lo);
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < m_used; ++i) {
        const QList<QPointF> points = m_pool.at(i)->points();
        const auto it = std::lower_bound(
            points.begin(), points.end(), t, [](const QPointF& p, double time) { return p.x() < time; });
        for (auto candidate : {it, it == points.begin() ? it : std::prev(it)}) {
            if (candidate == points.end()) {
                continue;
            }
            const double distance = std::abs(candidate->x() - t);
            if (distance < best) {
                best = distance;
                m_selected = Selected {m_keys.value(i), candidate->x(), candidate->y()};
            }
        }
    }
    viewport()->update();
}

void PointChartView::mouseMoveEvent(QMouseEvent* event)
{
    pointAt(event->position());
    QChartView::mouseMoveEvent(event);
}

void PointChartView::mousePressEvent(QMouseEvent* event)
{
    pointAt(event->position());
    QChartView::mousePressEvent(event);
}

void PointChartView::leaveEvent(QEvent* event)
{
    m_pointer.reset();
    m_selected.reset();
    viewport()->update();
    QChartView::leaveEvent(event);
}

void PointChartView::wheelEvent(QWheelEvent* event)
{
    // The chart neither zooms nor scrolls: the wheel scrolls the page.
    event->ignore();
}

void PointChartView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    if (!m_pointer || !m_selected) {
        return;
    }
    painter->save();
    painter->resetTransform(); // draw in viewport coordinates
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRectInView();
    const QPointF p = *m_pointer;
    if (plot.contains(p)) {
        painter->setPen(QPen(kitColor(KitColor::chartCrosshair), 1, Qt::DashLine));
        painter->drawLine(QPointF(p.x(), plot.top()), QPointF(p.x(), plot.bottom()));
        painter->drawLine(QPointF(plot.left(), p.y()), QPointF(plot.right(), p.y()));
    }
    // The selected value's point.
    const QPointF at = mapFromScene(m_chart->mapToPosition(QPointF(m_selected->ts, m_selected->value)));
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
    painter->restore();
}
