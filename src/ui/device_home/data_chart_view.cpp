#include "ui/device_home/data_chart_view.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_time_chart.h"
#include "ui/device_home/chart_time_format.h"
#include "ui/device_home/gl_support.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kSingleSampleSpanMs = 30'000;

} // namespace

DataChartView::DataChartView(const DataViewModel& model, QWidget* parent)
    : QChartView(parent)
    , m_model(model)
    , m_chart(new QChart())
    , m_x(new QDateTimeAxis())
    , m_y(new QValueAxis())
    , m_openGl(openGlAvailable())
    , m_followButton(new KitButton(KitButton::Kind::light, QString(), this))
{
    m_followButton->setObjectName(QStringLiteral("chartFollow"));
    m_followButton->setCursor(Qt::PointingHandCursor);
    QFont followFont = m_followButton->font();
    followFont.setPixelSize(12);
    m_followButton->setFont(followFont);
    m_followButton->hide();
    connect(m_followButton, &QPushButton::clicked, this, &DataChartView::follow);
    AppLocalizer::bind(m_followButton, [this] {
        m_followButton->setText(AppL10n::current().chartFollowLive());
        m_followButton->adjustSize();
        placeFollowButton();
    });
    setUpTimeChart(this, m_chart, m_x, m_y);
    m_x->setTickCount(6);
    // The axes' labels are drawn by the view (QtCharts does not make room for labels
    // that change after the first layout); the margins keep room for them.
    m_x->setLabelsVisible(false);
    m_y->setLabelsVisible(false);
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(kLongPressMs);
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (m_pressed) {
            m_longPress = true;
            pointAt(m_pressPos, true);
        }
    });
}

QLineSeries* DataChartView::seriesAt(int index)
{
    while (m_pool.size() <= index) {
        auto* series = new QLineSeries();
        m_chart->addSeries(series);
        series->attachAxis(m_x);
        series->attachAxis(m_y);
        series->setMarkerSize(5);
        m_pool.append(series);
    }
    return m_pool.at(index);
}

void DataChartView::render()
{
    // Two points per two pixels of plot width draw the same line as thousands.
    const int buckets = std::max(100, static_cast<int>(m_chart->plotArea().width() / 2));
    const QList<SeriesRuns> all = m_model.chartSeries(buckets);

    // The axes first, on empty lines: the chart outlines every line anew at each change
    // of an axis range and at each new set of points, so lines that already held their
    // points would be outlined three more times per render.
    QValueAxis& nice = m_niceValues;
    if (const std::optional<ValueRange> range = m_model.valueRange()) {
        nice.setTickCount(m_y->tickCount());
        nice.setRange(range->min, range->max);
        nice.applyNiceNumbers();
    } else {
        nice.setTickCount(m_y->tickCount());
        nice.setRange(0, 1);
    }
    const auto [timeLo, timeHi] = timeRangeToShow();
    if (nice.min() != m_y->min() || nice.max() != m_y->max() || nice.tickCount() != m_y->tickCount()
        || timeLo != m_x->min() || timeHi != m_x->max()) {
        for (QLineSeries* line : std::as_const(m_pool)) {
            if (line->count() > 0) {
                line->clear();
            }
        }
        m_y->setRange(nice.min(), nice.max());
        m_y->setTickCount(nice.tickCount());
        m_x->setRange(timeLo, timeHi);
    }

    int used = 0;
    for (const SeriesRuns& series : all) {
        const bool points = series.pointCount <= kMarkerLimit;
        for (const QList<QPointF>& run : series.runs) {
            QLineSeries* line = seriesAt(used++);
            // Bevel joins: round joins cost an arc per point when thousands are stroked.
            QPen pen(series.field.color, 2);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::BevelJoin);
            if (line->pen() != pen) {
                line->setPen(pen);
            }
            const bool gl = m_openGl && series.pointCount >= kOpenGlFrom;
            if (line->useOpenGL() != gl) {
                line->setUseOpenGL(gl);
            }
            if (line->pointsVisible() != (points && !gl)) {
                line->setPointsVisible(points && !gl);
            }
            line->replace(run);
            if (!line->isVisible()) {
                line->setVisible(true);
            }
        }
    }
    for (int i = used; i < m_pool.size(); ++i) {
        QLineSeries* line = m_pool.at(i);
        if (line->count() > 0) {
            line->clear();
        }
        if (line->isVisible()) {
            line->setVisible(false);
        }
    }
    m_used = used;

    timeRangeShown();
    if (m_selected && *m_selected >= m_model.tableRowCount()) {
        m_selected.reset();
    }
    if (m_pointer) {
        pointAt(*m_pointer, !m_pressed || m_longPress);
    }
    viewport()->update();
}

std::pair<QDateTime, QDateTime> DataChartView::timeRangeToShow() const
{
    double lo = 0;
    double hi = 0;
    if (m_zoom) {
        std::tie(lo, hi) = *m_zoom;
    } else if (const auto span = m_model.timeSpan()) {
        lo = static_cast<double>(span->first);
        hi = static_cast<double>(span->second);
        if (hi - lo < 1) {
            lo -= kSingleSampleSpanMs;
            hi += kSingleSampleSpanMs;
        }
    } else {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
        lo = now - kSingleSampleSpanMs;
        hi = now + kSingleSampleSpanMs;
    }
    return {QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(lo))),
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(hi)))};
}

void DataChartView::applyTimeRange()
{
    const auto [lo, hi] = timeRangeToShow();
    m_x->setRange(lo, hi);
    timeRangeShown();
}

void DataChartView::timeRangeShown()
{
    const double span = static_cast<double>(m_x->max().toMSecsSinceEpoch() - m_x->min().toMSecsSinceEpoch());
    m_timeFormat = chartTimeFormat(span, std::max(2, m_x->tickCount()));
    updateLabelMargins();
    m_followButton->setVisible(m_live && m_zoom);
    placeFollowButton();
}

void DataChartView::follow()
{
    m_zoom.reset();
    applyTimeRange();
    viewport()->update();
}

void DataChartView::setLive(bool live)
{
    m_live = live;
    m_followButton->setVisible(m_live && m_zoom);
}

QAbstractButton* DataChartView::followButton() const
{
    return m_followButton;
}

void DataChartView::placeFollowButton()
{
    // In the plot's top right corner, clear of the axis labels.
    const QRectF plot = plotRectInView();
    m_followButton->move(
        static_cast<int>(plot.right()) - m_followButton->width() - 8, static_cast<int>(plot.top()) + 8);
}

void DataChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    placeFollowButton();
}

QStringList DataChartView::valueTickLabels() const
{
    QStringList labels;
    const int n = std::max(2, m_y->tickCount());
    for (int i = 0; i < n; ++i) {
        const double value = m_y->min() + (m_y->max() - m_y->min()) * i / (n - 1);
        // A tick at zero computed as a tiny negative would read "-0.00".
        labels.append(DataViewModel::valueLabel(std::abs(value) < 0.005 ? 0.0 : value));
    }
    return labels;
}

QStringList DataChartView::timeTickLabels() const
{
    QStringList labels;
    const auto [lo, hi] = timeRange();
    const int n = std::max(2, m_x->tickCount());
    for (int i = 0; i < n; ++i) {
        labels.append(chartTimeLabel(lo + (hi - lo) * i / (n - 1), m_timeFormat));
    }
    return labels;
}

QFont DataChartView::labelFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

void DataChartView::updateLabelMargins()
{
    const QFontMetrics fm(labelFont());
    int widest = 0;
    for (const QString& label : valueTickLabels()) {
        widest = std::max(widest, fm.horizontalAdvance(label));
    }
    // The last time label is centred on the plot's right edge: room for its half.
    int widestTime = 0;
    for (const QString& label : timeTickLabels()) {
        widestTime = std::max(widestTime, fm.horizontalAdvance(label));
    }
    const QMargins margins(widest + 10, 8, std::max(16, widestTime / 2 + 4), fm.height() + 8);
    if (m_chart->margins() != margins) {
        m_chart->setMargins(margins);
    }
}

void DataChartView::drawAxisLabels(QPainter* painter)
{
    const QRectF plot = plotRectInView();
    const QFont f = labelFont();
    const QFontMetricsF fm(f);
    painter->setFont(f);
    painter->setPen(kitColor(KitColor::chartAxisText));
    const QStringList values = valueTickLabels();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double y
            = plot.bottom() - plot.height() * static_cast<double>(i) / static_cast<double>(values.size() - 1);
        painter->drawText(QRectF(0, y - fm.height() / 2, plot.left() - 6, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, values.at(i));
    }
    const QStringList times = timeTickLabels();
    for (qsizetype i = 0; i < times.size(); ++i) {
        const double x = plot.left() + plot.width() * static_cast<double>(i) / static_cast<double>(times.size() - 1);
        const double w = fm.horizontalAdvance(times.at(i)) + 8;
        painter->drawText(
            QRectF(x - w / 2, plot.bottom() + 4, w, fm.height()), Qt::AlignHCenter | Qt::AlignTop, times.at(i));
    }
}

std::pair<double, double> DataChartView::timeRange() const
{
    return {static_cast<double>(m_x->min().toMSecsSinceEpoch()), static_cast<double>(m_x->max().toMSecsSinceEpoch())};
}

std::pair<double, double> DataChartView::valueAxisRange() const
{
    return {m_y->min(), m_y->max()};
}

int DataChartView::visibleLineCount() const
{
    return m_used;
}

QPointF DataChartView::positionOf(double timeMs, double value) const
{
    const QPointF inChart = m_chart->mapToPosition(QPointF(timeMs, value), m_pool.isEmpty() ? nullptr : m_pool.first());
    return mapFromScene(m_chart->mapToScene(inChart));
}

QPointF DataChartView::valueAt(const QPointF& pos) const
{
    return m_chart->mapToValue(
        m_chart->mapFromScene(mapToScene(pos.toPoint())), m_pool.isEmpty() ? nullptr : m_pool.first());
}

QRectF DataChartView::plotRectInView() const
{
    const QRectF plot = m_chart->mapRectToScene(m_chart->plotArea());
    return QRectF(mapFromScene(plot.topLeft()), mapFromScene(plot.bottomRight()));
}

QStringList DataChartView::tooltipLines() const
{
    return m_selected ? m_model.tooltipLines(*m_selected, m_timeFormat) : QStringList();
}

void DataChartView::pointAt(const QPointF& pos, bool select)
{
    if (!plotRectInView().contains(pos) || m_pool.isEmpty()) {
        m_pointer.reset();
        m_selected.reset();
        viewport()->update();
        return;
    }
    m_pointer = pos;
    if (select) {
        m_selected = m_model.nearestRow(valueAt(pos).x());
    }
    viewport()->update();
}

void DataChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_pressed && !m_longPress) {
        if ((pos - m_pressPos).manhattanLength() > 4) {
            m_longPressTimer.stop();
            // A drag pans the time axis.
            const auto [lo, hi] = timeRange();
            const QRectF plot = plotRectInView();
            if (plot.width() > 0) {
                const double shift = (m_pressPos.x() - pos.x()) / plot.width() * (hi - lo);
                m_zoom = std::make_pair(lo + shift, hi + shift);
                applyTimeRange();
                m_pressPos = pos;
            }
        }
        pointAt(pos, false);
        event->accept();
        return;
    }
    pointAt(pos, true);
    event->accept();
}

void DataChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_longPress = false;
    m_pressPos = event->position();
    m_longPressTimer.start();
    pointAt(event->position(), true);
    event->accept();
}

void DataChartView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    m_longPress = false;
    m_longPressTimer.stop();
    event->accept();
}

void DataChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    follow();
    event->accept();
}

void DataChartView::wheelEvent(QWheelEvent* event)
{
    // The wheel belongs to the chart: it zooms the time axis and never scrolls the page.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || m_pool.isEmpty()) {
        return;
    }
    const auto [lo, hi] = timeRange();
    const double at = std::clamp(valueAt(event->position()).x(), lo, hi);
    const double factor = std::pow(0.8, delta / 120.0);
    const double newLo = at - (at - lo) * factor;
    const double newHi = at + (hi - at) * factor;
    if (newHi - newLo < 1000) {
        return;
    }
    m_zoom = std::make_pair(newLo, newHi);
    applyTimeRange();
}

void DataChartView::leaveEvent(QEvent* event)
{
    m_pointer.reset();
    m_selected.reset();
    viewport()->update();
    QChartView::leaveEvent(event);
}

void DataChartView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->resetTransform(); // draw in viewport coordinates
    painter->setRenderHint(QPainter::Antialiasing);
    drawAxisLabels(painter);
    if (!m_pointer || m_pool.isEmpty()) {
        painter->restore();
        return;
    }
    const QRectF plot = plotRectInView();
    const QPointF p = *m_pointer;

    // Crosshair with its labels on both axes.
    QPen cross(kitColor(KitColor::chartCrosshair), 1, Qt::DashLine);
    painter->setPen(cross);
    painter->drawLine(QPointF(p.x(), plot.top()), QPointF(p.x(), plot.bottom()));
    painter->drawLine(QPointF(plot.left(), p.y()), QPointF(plot.right(), p.y()));
    const QPointF value = valueAt(p);
    const QFont small = labelFont();
    painter->setFont(small);
    const QFontMetricsF fm(small);
    const auto label = [&](const QString& text, QPointF anchor, bool below) {
        QRectF box(0, 0, fm.horizontalAdvance(text) + 8, fm.height() + 4);
        if (below) {
            box.moveTopLeft(QPointF(anchor.x() - box.width() / 2, anchor.y() + 2));
        } else {
            box.moveTopRight(QPointF(anchor.x() - 2, anchor.y() - box.height() / 2));
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(kitColor(KitColor::chartBadge));
        painter->drawRoundedRect(box, 3, 3);
        painter->setPen(kitColor(KitColor::onAccent));
        painter->drawText(box, Qt::AlignCenter, text);
    };
    label(chartTimeLabel(value.x(), m_timeFormat), QPointF(p.x(), plot.bottom()), true);
    label(DataViewModel::valueLabel(value.y()), QPointF(plot.left(), p.y()), false);

    if (m_selected) {
        // The selected sample's points.
        const int row = *m_selected;
        const double t = static_cast<double>(m_model.input().rows.timestampMs(row));
        for (const Field& f : m_model.visibleSeries()) {
            const double v = m_model.input().rows.value(row, f.key).toReal();
            if (!std::isfinite(v)) {
                continue;
            }
            painter->setPen(QPen(kitColor(KitColor::chartPointRing), 1.5));
            painter->setBrush(f.color);
            painter->drawEllipse(positionOf(t, v), 4.5, 4.5);
        }
        // Tooltip above and to the right of the pointer.
        const QStringList lines = m_model.tooltipLines(row, m_timeFormat);
        QFont tipFont = font();
        tipFont.setPixelSize(12);
        const QFontMetricsF tm(tipFont);
        double width = 0;
        for (const QString& line : lines) {
            width = std::max(width, tm.horizontalAdvance(line));
        }
        const double lineHeight = tm.height();
        QRectF tip(0, 0, width + 16, lineHeight * static_cast<double>(lines.size()) + 10);
        tip.moveBottomLeft(QPointF(p.x() + 12, p.y() - 12));
        const QRectF area = QRectF(viewport()->rect());
        if (tip.right() > area.right()) {
            tip.moveRight(p.x() - 12);
        }
        if (tip.top() < area.top()) {
            tip.moveTop(p.y() + 12);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(kitColor(KitColor::chartTooltip));
        painter->drawRoundedRect(tip, 5, 5);
        painter->setFont(tipFont);
        painter->setPen(kitColor(KitColor::onAccent));
        double y = tip.top() + 5;
        for (const QString& line : lines) {
            painter->drawText(QRectF(tip.left() + 8, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }
    painter->restore();
}
