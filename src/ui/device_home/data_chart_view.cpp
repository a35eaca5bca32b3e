/*
 * Draws the model's series on a time chart and adds its own axis labels, crosshair, sample rings
 * and tooltip on top. render moves data from the model to the canvas, while panning and zooming
 * store a window in m_zoom and go through applyTimeRange, which changes the axis without
 * rebuilding lines. Both paths end in timeRangeShown, which renews the time format, label margins
 * and follow button. Mouse events set m_pointer and m_selected, and paintOverlay reads them at the
 * next repaint. m_canvas can be null, so public entry points check it before use.
 */
#include "ui/device_home/data_chart_view.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/chart_canvas.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"
#include "kit/kit_time_chart.h"
#include "ui/device_home/gl_support.h"
#include "ui/device_home/logic/chart_time_format.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Padding on each side, so a lone sample sits in the middle of a window one minute wide.
constexpr double kSingleSampleSpanMs = 30'000;

} // namespace

// The canvas events are plain callbacks into this view. They are collected first and handed over
// in placeChart; the code after that call has to allow for a null m_canvas.
DataChartView::DataChartView(const DataViewModel& model, QWidget* parent)
    : TimeChartHost(parent)
    , m_model(model)
    , m_openGl(openGlAvailable())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ChartModuleView::Events events;
    events.mouseMoved = [this](QMouseEvent* event) { return mouseMoved(event); };
    events.mousePressed = [this](QMouseEvent* event) { return mousePressed(event); };
    // Stopping the timer matters as much as clearing the flags: after a short click, no long press
    // may fire for a button that is already up.
    events.mouseReleased = [this](QMouseEvent* event) {
        m_pressed = false;
        m_longPress = false;
        m_longPressTimer.stop();
        event->accept();
        return true;
    };
    events.mouseDoubleClicked = [this](QMouseEvent* event) {
        follow();
        event->accept();
        return true;
    };
    events.wheel = [this](QWheelEvent* event) { wheelTurned(event); };
    events.left = [this] { pointerLeft(); };
    events.resized = [this] { placeFollowButton(); };
    events.paintOverlay = [this](QPainter* painter) { paintOverlay(painter); };
    placeChart(std::move(events), layout, [] { return kitColor(KitColor::noteText); });

    // Over the chart, in its plot's corner.
    m_followButton = new KitButton(KitButton::Kind::light, QString(), m_canvas ? m_canvas->widget() : this);
    m_followButton->setObjectName(QStringLiteral("chartFollow"));
    m_followButton->setCursor(Qt::PointingHandCursor);
    QFont followFont = m_followButton->font();
    followFont.setPixelSize(12);
    m_followButton->setFont(followFont);
    m_followButton->hide();
    connect(m_followButton, &QPushButton::clicked, this, &DataChartView::follow);
    // The text width changes with the language and the button is aligned by its right edge, so it
    // is resized first and then placed again.
    AppLocalizer::bind(m_followButton, [this] {
        m_followButton->setText(AppL10n::current().chartFollowLive());
        m_followButton->adjustSize();
        placeFollowButton();
    });
    if (m_canvas) {
        m_canvas->setTimeTickCount(6);
        // The axes' labels are drawn by this view (the chart does not make room for
        // labels that change after the first layout); the margins keep room for them.
        m_canvas->setAxisLabelsVisible(false);
    }
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setInterval(kLongPressMs);
    // Holding still until the timeout turns the press into a selection: with m_longPress set,
    // later moves select samples and no longer pan.
    connect(&m_longPressTimer, &QTimer::timeout, this, [this] {
        if (m_pressed) {
            m_longPress = true;
            pointAt(m_pressPos, true);
        }
    });
}

DataChartView::~DataChartView()
{
    dropChart(); // first: its events call into this view
}

// Rebuilds the lines from the model, then refreshes what depends on them: axis range, labels, the
// selected row and the sample under a resting pointer.
void DataChartView::render()
{
    if (!m_canvas) {
        return;
    }
    // Two points per two pixels of plot width draw the same line as thousands.
    const int buckets = std::max(100, static_cast<int>(m_canvas->plotArea().width() / 2));
    const QList<SeriesRuns> all = m_model.chartSeries(buckets);

    // The axes first, on empty lines: the chart outlines every line anew at each change
    // of an axis range and at each new set of points, so lines that already held their
    // points would be outlined three more times per render.
    const int ticks = m_canvas->valueTickCount();
    // Without any value to show, the value axis falls back to 0 to 1.
    ChartNiceRange nice {0, 1, ticks};
    if (const std::optional<ValueRange> range = m_model.valueRange()) {
        nice = m_canvas->niceRange(range->min, range->max, ticks);
    }
    const auto [timeLo, timeHi] = timeRangeToShow();
    const auto [valueLo, valueHi] = m_canvas->valueRange();
    const auto [shownLo, shownHi] = m_canvas->timeRange();
    // When neither axis changes, the old lines stay until setLines below replaces them, and no
    // axis is touched.
    if (nice.min != valueLo || nice.max != valueHi || nice.ticks != ticks || timeLo != shownLo || timeHi != shownHi) {
        m_canvas->clearLines();
        m_canvas->setValueRange(nice.min, nice.max, nice.ticks);
        m_canvas->setTimeRange(timeLo, timeHi);
    }

    std::vector<ChartLine> lines;
    for (const SeriesRuns& series : all) {
        // Both limits are compared with the whole series and not with a single run, so all runs of
        // a series are drawn in the same way. Where both would apply, OpenGL drawing wins and the
        // point markers are left out.
        const bool points = series.pointCount <= kMarkerLimit;
        const bool gl = m_openGl && series.pointCount >= kOpenGlFrom;
        // Bevel joins: round joins cost an arc per point when thousands are stroked.
        QPen pen(series.field.color, 2);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::BevelJoin);
        // Each run becomes a line of its own, so no stroke joins the end of one run to the start
        // of the next. The line holds a pointer into `all`, which therefore has to stay alive and
        // unchanged until setLines has returned.
        for (const QList<QPointF>& run : series.runs) {
            ChartLine line;
            line.points = &run;
            line.pen = pen;
            line.pointsVisible = points && !gl;
            line.openGl = gl;
            lines.push_back(line);
        }
    }
    m_canvas->setLines(lines);
    m_used = static_cast<int>(lines.size());
    // Keeps the highest line count so far. It is 0 until a render has produced a line, and the
    // pointer, wheel and crosshair code stays idle until then.
    m_linesMade = std::max(m_linesMade, m_used);

    timeRangeShown();
    // New data may have fewer rows. An index past the end is dropped here, before the overlay or
    // the tooltip reads that row.
    if (m_selected && *m_selected >= m_model.tableRowCount()) {
        m_selected.reset();
    }
    // The axes may have moved under a pointer that stands still, so the nearest sample is looked
    // up again, except during a press that has not become a long press.
    if (m_pointer) {
        pointAt(*m_pointer, !m_pressed || m_longPress);
    }
    viewport()->update();
}

// Picks the window in order of priority: the user's zoom, then the model's time span, then 30
// seconds either side of now. A span under 1 ms is widened, so a single sample at 100000 is shown
// in 70000 to 130000.
std::pair<qint64, qint64> DataChartView::timeRangeToShow() const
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
    // Rounding outwards keeps the ends inside the window: 1000.4 to 2000.2 becomes 1000 to 2001.
    return {static_cast<qint64>(std::floor(lo)), static_cast<qint64>(std::ceil(hi))};
}

// Callers set or clear m_zoom first; this puts the resulting window on the axis and leaves the
// lines as they are.
void DataChartView::applyTimeRange()
{
    if (!m_canvas) {
        return;
    }
    const auto [lo, hi] = timeRangeToShow();
    m_canvas->setTimeRange(lo, hi);
    timeRangeShown();
}

// The order counts: the time format decides how wide the time labels are, the labels decide the
// margins, and the margins move the plot corner where the button goes. Callers must have checked
// m_canvas.
void DataChartView::timeRangeShown()
{
    const auto [lo, hi] = m_canvas->timeRange();
    m_timeFormat = chartTimeFormat(static_cast<double>(hi - lo), std::max(2, m_canvas->timeTickCount()));
    updateLabelMargins();
    m_followButton->setVisible(m_live && m_zoom);
    placeFollowButton();
}

// Dropping the zoom returns the view to the model's full time span, so later renders move along
// with new data.
void DataChartView::follow()
{
    m_zoom.reset();
    applyTimeRange();
    viewport()->update();
}

void DataChartView::setLive(bool live)
{
    m_live = live;
    m_followButton->setVisible(m_canvas && m_live && m_zoom);
}

QAbstractButton* DataChartView::followButton() const
{
    return m_followButton;
}

void DataChartView::placeFollowButton()
{
    if (!m_canvas) {
        return;
    }
    // In the plot's top right corner, clear of the axis labels.
    const QRectF plot = plotRectInView();
    // The button's right edge ends 8 pixels inside the plot: with the plot's right edge at 700 and
    // a button 90 wide, x is 602.
    m_followButton->move(
        static_cast<int>(plot.right()) - m_followButton->width() - 8, static_cast<int>(plot.top()) + 8);
}

QStringList DataChartView::valueTickLabels() const
{
    QStringList labels;
    if (!m_canvas) {
        return labels;
    }
    const auto [lo, hi] = m_canvas->valueRange();
    // At least two ticks, so the division by n - 1 below is defined. A range of 0 to 10 with 6
    // ticks gives 0, 2, 4, 6, 8 and 10.
    const int n = std::max(2, m_canvas->valueTickCount());
    for (int i = 0; i < n; ++i) {
        const double value = lo + (hi - lo) * i / (n - 1);
        // A tick at zero computed as a tiny negative would read "-0.00".
        labels.append(DataViewModel::valueLabel(std::abs(value) < 0.005 ? 0.0 : value));
    }
    return labels;
}

QStringList DataChartView::timeTickLabels() const
{
    QStringList labels;
    if (!m_canvas) {
        return labels;
    }
    const auto [lo, hi] = timeRange();
    const int n = std::max(2, m_canvas->timeTickCount());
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

// Measures the same labels in the same font as drawAxisLabels paints, so it has to run again
// whenever a range or the time format changes.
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
    // The right margin is half the widest time label plus 4, but not under 16: a label 60 pixels
    // wide gives 34, one 20 pixels wide gives 16.
    m_canvas->setMargins(QMargins(widest + 10, 8, std::max(16, widestTime / 2 + 4), fm.height() + 8));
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
        // Label 0 is the lowest value and sits at the bottom. With 5 labels, a bottom of 200 and a
        // height of 160, label 1 lands at 160.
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
    if (!m_canvas) {
        return {0, 0};
    }
    const auto [lo, hi] = m_canvas->timeRange();
    return {static_cast<double>(lo), static_cast<double>(hi)};
}

std::pair<double, double> DataChartView::valueAxisRange() const
{
    return m_canvas ? m_canvas->valueRange() : std::pair<double, double>(0, 0);
}

int DataChartView::visibleLineCount() const
{
    return m_used;
}

QPointF DataChartView::positionOf(double timeMs, double value) const
{
    return m_canvas ? m_canvas->positionOf(QPointF(timeMs, value)) : QPointF();
}

// This and plotRectInView use m_canvas unchecked, so they may be called just where a chart exists.
QPointF DataChartView::valueAt(const QPointF& pos) const
{
    return m_canvas->valueAt(pos);
}

QRectF DataChartView::plotRectInView() const
{
    return m_canvas->plotArea();
}

QStringList DataChartView::tooltipLines() const
{
    return m_selected ? m_model.tooltipLines(*m_selected, m_timeFormat) : QStringList();
}

// Sets the crosshair position and, with `select`, the sample nearest in time; the height of the
// pointer plays no part. With `select` false the earlier selection stays. Outside the plot, or
// before any line was made, both are cleared.
void DataChartView::pointAt(const QPointF& pos, bool select)
{
    if (!m_canvas) {
        return;
    }
    if (!plotRectInView().contains(pos) || m_linesMade == 0) {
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

bool DataChartView::mouseMoved(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_pressed && !m_longPress) {
        // Small jitter does not count as a drag: a move by (2, 2) has length 4 and is ignored, (3,
        // 2) has 5 and pans. A drag also cancels the pending long press.
        if ((pos - m_pressPos).manhattanLength() > 4) {
            m_longPressTimer.stop();
            // A drag pans the time axis.
            const auto [lo, hi] = timeRange();
            const QRectF plot = plotRectInView();
            if (plot.width() > 0) {
                // Dragging right shows earlier times. On a plot 600 pixels wide showing 60000 ms,
                // 30 pixels to the right shift the window by -3000 ms.
                const double shift = (m_pressPos.x() - pos.x()) / plot.width() * (hi - lo);
                m_zoom = std::make_pair(lo + shift, hi + shift);
                applyTimeRange();
                // The next shift is measured from here, because the range read then already
                // includes this one.
                m_pressPos = pos;
            }
        }
        pointAt(pos, false);
        event->accept();
        return true;
    }
    pointAt(pos, true);
    event->accept();
    return true;
}

// Other buttons are left unhandled. A left press selects the sample at once and starts the timer
// that tells a long press from a drag.
bool DataChartView::mousePressed(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    m_pressed = true;
    m_longPress = false;
    m_pressPos = event->position();
    m_longPressTimer.start();
    pointAt(event->position(), true);
    event->accept();
    return true;
}

void DataChartView::wheelTurned(QWheelEvent* event)
{
    // The wheel belongs to the chart: it zooms the time axis and never scrolls the page.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || m_linesMade == 0) {
        return;
    }
    const auto [lo, hi] = timeRange();
    // Over the axis margins the position lies outside the window, so it is clamped to the nearer
    // end.
    const double at = std::clamp(valueAt(event->position()).x(), lo, hi);
    // A wheel step of 120 scales the span by 0.8, a step of -120 by 1.25. The time under the
    // pointer keeps its place: 0 to 100000 with the pointer at 25000 becomes 5000 to 85000.
    const double factor = std::pow(0.8, delta / 120.0);
    const double newLo = at - (at - lo) * factor;
    const double newHi = at + (hi - at) * factor;
    // A step that would leave less than one second is dropped, and the current window stays.
    if (newHi - newLo < 1000) {
        return;
    }
    m_zoom = std::make_pair(newLo, newHi);
    applyTimeRange();
}

void DataChartView::pointerLeft()
{
    m_pointer.reset();
    m_selected.reset();
    viewport()->update();
}

// The axis labels are painted on every call, as the canvas has its own switched off; the rest
// needs a pointer inside the plot. Later items cover earlier ones, so the crosshair badges lie
// over the axis labels and the tooltip over everything.
void DataChartView::paintOverlay(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    drawAxisLabels(painter);
    if (!m_pointer || m_linesMade == 0) {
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
    // `anchor` is a point on the plot's edge: the time badge hangs centred below it, the value
    // badge ends 2 pixels to its left.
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
        // Time and values come from the table row itself, not from the bucketed lines, so the
        // rings mark the sample's own values.
        const double t = static_cast<double>(m_model.input().rows.timestampMs(row));
        for (const Field& f : m_model.visibleSeries()) {
            const double v = m_model.input().rows.value(row, f.key).toReal();
            // A series without a usable number in this row gets no ring; the others are still
            // drawn.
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
        // The extra 16 and 10 are the padding: 8 pixels at each side, 5 above and 5 below the
        // text.
        QRectF tip(0, 0, width + 16, lineHeight * static_cast<double>(lines.size()) + 10);
        tip.moveBottomLeft(QPointF(p.x() + 12, p.y() - 12));
        const QRectF area = QRectF(viewport()->rect());
        // Where the tooltip would leave the view it flips to the pointer's other side. In an area
        // ending at 600, with the pointer at 550, a tip 100 wide would reach 662, so its right
        // edge goes to 538 instead.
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
}
