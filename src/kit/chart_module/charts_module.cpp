// The chart module: time charts drawn by the chart library. Built as a shared library of
// its own so that the chart library is loaded only when the first chart is made.
#include "kit/chart_module.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QObject>
#include <QSplineSeries>
#include <QValueAxis>
#include <QWheelEvent>

#include <array>

namespace {

// Widget and module interface in one object: the host calls it through ChartModuleView, and Qt
// delivers events to it as a QChartView. Input goes to the host's callbacks first, and the
// overrides decide what the base class still gets. Lines live in a pool of series that is reused
// from one setLines call to the next, and every series is attached to the same two axes.
class TimeChart : public QChartView, public ChartModuleView {
public:
    // The base constructor takes ownership of the new QChart, so chart() is already valid when
    // m_chart is initialised from it. The axes pass to the chart in addAxis below.
    TimeChart(ChartModuleView::Events events, QWidget* parent)
        : QChartView(new QChart(), parent)
        , m_events(std::move(events))
        , m_chart(chart())
        , m_x(new QDateTimeAxis())
        , m_y(new QValueAxis())
    {
        m_chart->legend()->hide();
        m_chart->setMargins(QMargins(4, 4, 4, 4));
        m_chart->setBackgroundRoundness(0);
        m_chart->setAnimationOptions(QChart::NoAnimation);
        m_x->setFormat(QStringLiteral("HH:mm"));
        m_y->setLabelFormat(QStringLiteral("%.2f"));
        m_chart->addAxis(m_x, Qt::AlignBottom);
        m_chart->addAxis(m_y, Qt::AlignLeft);
        setRenderHint(QPainter::Antialiasing);
        // Without tracking, move events would arrive only while a button is held, and mouseMoved
        // would miss plain hovering.
        setMouseTracking(true);
        setRubberBand(QChartView::NoRubberBand);
        // The host's overlay may cover any part of the viewport, so each change repaints all of
        // it; a partial update could leave pieces of an old overlay standing.
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    }

    // The interface pointer and the widget pointer are different bases of this object, so the host
    // gets the widget from here instead of casting.
    QWidget* widget() override { return this; }
    QWidget* viewport() override { return QChartView::viewport(); }

    void setColors(const QColor& background, const QColor& grid, const QColor& axisLine) override
    {
        m_chart->setBackgroundBrush(background);
        for (QAbstractAxis* axis : axes()) {
            axis->setGridLineColor(grid);
            axis->setLinePenColor(axisLine);
        }
    }

    void setAxisTextColor(const QColor& color) override
    {
        for (QAbstractAxis* axis : axes()) {
            axis->setLabelsColor(color);
            axis->setTitleBrush(color);
        }
    }

    void setAxisLabelsVisible(bool visible) override
    {
        for (QAbstractAxis* axis : axes()) {
            axis->setLabelsVisible(visible);
        }
    }

    void setTimeTitle(const QString& title) override
    {
        if (m_x->titleText() != title) {
            m_x->setTitleText(title);
        }
    }

    void setValueTitle(const QString& title) override
    {
        if (m_y->titleText() != title) {
            m_y->setTitleText(title);
        }
    }

    void setTimeFormat(const QString& format) override
    {
        if (m_x->format() != format) {
            m_x->setFormat(format);
        }
    }

    QString timeFormat() const override { return m_x->format(); }
    void setTimeTickCount(int count) override { m_x->setTickCount(count); }
    int timeTickCount() const override { return m_x->tickCount(); }
    int valueTickCount() const override { return m_y->tickCount(); }

    void setMargins(const QMargins& margins) override
    {
        if (m_chart->margins() != margins) {
            m_chart->setMargins(margins);
        }
    }

    QMargins margins() const override { return m_chart->margins(); }

    void setTimeRange(qint64 loMs, qint64 hiMs) override
    {
        m_x->setRange(QDateTime::fromMSecsSinceEpoch(loMs), QDateTime::fromMSecsSinceEpoch(hiMs));
    }

    std::pair<qint64, qint64> timeRange() const override
    {
        return {m_x->min().toMSecsSinceEpoch(), m_x->max().toMSecsSinceEpoch()};
    }

    void setValueRange(double min, double max, int ticks) override
    {
        m_y->setRange(min, max);
        m_y->setTickCount(ticks);
    }

    std::pair<double, double> valueRange() const override { return {m_y->min(), m_y->max()}; }

    // Works on the spare axis m_nice, so the visible value axis keeps its range until
    // setValueRange is called. Rounding may also change the number of ticks, which is why the
    // count is read back and returned with the bounds.
    ChartNiceRange niceRange(double min, double max, int ticks) override
    {
        // An axis on no chart works out the round bounds.
        m_nice.setTickCount(ticks);
        m_nice.setRange(min, max);
        m_nice.applyNiceNumbers();
        return ChartNiceRange {m_nice.min(), m_nice.max(), m_nice.tickCount()};
    }

    // Empties the lines but leaves the series, their pens and their visibility as they are, ready
    // for the next setLines.
    void clearLines() override
    {
        for (QXYSeries* line : std::as_const(m_pool)) {
            if (line->count() > 0) {
                line->clear();
            }
        }
    }

    // Line i of the list goes to pool slot i. Pen, OpenGL use and point markers are set only where
    // they differ, so a refresh with the same style just replaces the points. With three slots and
    // two lines, slots 0 and 1 are filled and slot 2 is emptied and hidden.
    void setLines(const std::vector<ChartLine>& lines) override
    {
        int used = 0;
        for (const ChartLine& line : lines) {
            QXYSeries* series = lineAt(used++, line.smooth);
            if (series->pen() != line.pen) {
                series->setPen(line.pen);
            }
            if (series->useOpenGL() != line.openGl) {
                series->setUseOpenGL(line.openGl);
            }
            if (series->pointsVisible() != line.pointsVisible) {
                series->setPointsVisible(line.pointsVisible);
            }
            // A line without a point list is drawn empty. Replacing the whole list at once spares
            // the chart an update per point.
            series->replace(line.points ? *line.points : QList<QPointF>());
            if (!series->isVisible()) {
                series->setVisible(true);
            }
        }
        // Surplus series are kept hidden instead of being removed, so a later, longer list can use
        // them again.
        for (qsizetype i = used; i < m_pool.size(); ++i) {
            QXYSeries* line = m_pool.at(i);
            if (line->count() > 0) {
                line->clear();
            }
            if (line->isVisible()) {
                line->setVisible(false);
            }
        }
    }

    QRectF plotArea() const override
    {
        // The chart reports its plot area in its own item coordinates, so the rectangle goes
        // through the scene to the viewport. mapFromScene gives whole pixels, so the corners are
        // rounded.
        const QRectF plot = m_chart->mapRectToScene(m_chart->plotArea());
        return QRectF(mapFromScene(plot.topLeft()), mapFromScene(plot.bottomRight()));
    }

    QPointF positionOf(const QPointF& value) const override
    {
        // Every pooled series shares both axes, so the first one serves for the mapping whichever
        // line the value belongs to. The result is rounded to a whole viewport pixel.
        const QPointF inChart = m_chart->mapToPosition(value, firstLine());
        return mapFromScene(m_chart->mapToScene(inChart));
    }

    QPointF valueAt(const QPointF& position) const override
    {
        // The reverse path of positionOf: viewport, scene, chart, value. The position is rounded
        // to a pixel first, so (10.6, 3.2) is looked up as (11, 3).
        return m_chart->mapToValue(m_chart->mapFromScene(mapToScene(position.toPoint())), firstLine());
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A callback that returns true has consumed the event. If it is unset or returns false,
        // the base class handles the event; the press, release and double-click handlers follow
        // the same rule.
        if (!(m_events.mouseMoved && m_events.mouseMoved(event))) {
            QChartView::mouseMoveEvent(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!(m_events.mousePressed && m_events.mousePressed(event))) {
            QChartView::mousePressEvent(event);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!(m_events.mouseReleased && m_events.mouseReleased(event))) {
            QChartView::mouseReleaseEvent(event);
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!(m_events.mouseDoubleClicked && m_events.mouseDoubleClicked(event))) {
            QChartView::mouseDoubleClickEvent(event);
        }
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Unlike the mouse button callbacks this one has no say in the matter: once it is set, the
        // base class gets no wheel events.
        if (m_events.wheel) {
            m_events.wheel(event);
            return;
        }
        QChartView::wheelEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        if (m_events.left) {
            m_events.left();
        }
        QChartView::leaveEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        // The base class fits the chart to the new size first, so the host's resized callback
        // already finds the chart resized.
        QChartView::resizeEvent(event);
        if (m_events.resized) {
            m_events.resized();
        }
    }

    void drawForeground(QPainter* painter, const QRectF& rect) override
    {
        QChartView::drawForeground(painter, rect);
        if (m_events.paintOverlay) {
            // The painter arrives with the scene transform. It is saved and restored around the
            // callback so that neither the reset nor the host's own painter settings leak into
            // later drawing.
            painter->save();
            painter->resetTransform(); // the host draws in viewport coordinates
            m_events.paintOverlay(painter);
            painter->restore();
        }
    }

private:
    std::array<QAbstractAxis*, 2> axes() const { return {m_x, m_y}; }

    QXYSeries* firstLine() const { return m_pool.isEmpty() ? nullptr : m_pool.first(); }

    // Returns the series in the given slot, making or replacing it when the slot is empty or holds
    // the other kind. setLines asks for indexes in rising order from 0, so no null entry stays
    // behind in the pool.
    QXYSeries* lineAt(int index, bool smooth)
    {
        while (m_pool.size() <= index) {
            m_pool.append(nullptr);
        }
        QXYSeries* line = m_pool.at(index);
        // QSplineSeries derives from QLineSeries, so the test has to be for the spline; a cast to
        // QLineSeries would match both kinds.
        if (line && (qobject_cast<QSplineSeries*>(line) != nullptr) == smooth) {
            return line;
        }
        if (line) {
            // removeSeries hands ownership back to the caller, hence the delete that follows.
            m_chart->removeSeries(line);
            delete line;
        }
        line = smooth ? static_cast<QXYSeries*>(new QSplineSeries()) : new QLineSeries();
        // The series must be on the chart before its axes are attached, as attachAxis works only
        // for a series and an axis of the same chart.
        m_chart->addSeries(line);
        line->attachAxis(m_x);
        line->attachAxis(m_y);
        line->setMarkerSize(5);
        m_pool[index] = line;
        return line;
    }

    ChartModuleView::Events m_events;
    QChart* m_chart;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
    QValueAxis m_nice;
    // Slot order is the line order of setLines. The chart owns the series; these are plain
    // pointers to them.
    QList<QXYSeries*> m_pool;
};

// The plugin's root object, which Qt creates when the library is loaded; its one task is to make
// chart views.
class ChartsModule : public QObject, public ChartModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WY_CHART_MODULE_IID)
    Q_INTERFACES(ChartModule)

public:
    ChartModuleView* createView(ChartModuleView::Events events, QWidget* parent) override
    {
        return new TimeChart(std::move(events), parent);
    }
};

} // namespace

#include "charts_module.moc"
