#pragma once

// The surface of the chart module: the chart library lives in a shared library of its
// own, which the client loads by absolute path with the first chart (chart_canvas.h).
// The module draws a time chart (a time axis at the bottom, a value axis at the left,
// lines of points) and hands its input and its painting back; what the chart means
// (selection, zoom, labels, tooltips) stays with the page's chart class. Only Qt and
// standard types cross it, and no exception.

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <utility>
#include <vector>

class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

// One line of the chart.
struct ChartLine {
    const QList<QPointF>* points = nullptr; // (time in ms since the epoch, value); read during the call
    QPen pen;
    bool smooth = false; // a curve through the points instead of straight segments
    bool pointsVisible = false;
    bool openGl = false; // drawn by OpenGL (where the display offers it)
};

// A value range with round bounds and the tick count that goes with them.
struct ChartNiceRange {
    double min = 0;
    double max = 1;
    int ticks = 5;
};

// One time chart; a widget owned by its parent. Positions are in the coordinates of
// viewport(), where the pointer's events arrive.
class ChartModuleView {
public:
    struct Events {
        // The pointer over the chart: true when the host took the event, which then skips
        // the chart's own handling.
        std::function<bool(QMouseEvent*)> mouseMoved;
        std::function<bool(QMouseEvent*)> mousePressed;
        std::function<bool(QMouseEvent*)> mouseReleased;
        std::function<bool(QMouseEvent*)> mouseDoubleClicked;
        // The wheel: given to the host alone, which accepts or ignores it.
        std::function<void(QWheelEvent*)> wheel;
        std::function<void()> left;
        std::function<void()> resized;
        // Drawn over the chart, in viewport coordinates.
        std::function<void(QPainter*)> paintOverlay;
    };

    virtual ~ChartModuleView() = default;

    virtual QWidget* widget() = 0;
    virtual QWidget* viewport() = 0;

    virtual void setColors(const QColor& background, const QColor& grid, const QColor& axisLine) = 0;
    // The axes' labels and titles.
    virtual void setAxisTextColor(const QColor& color) = 0;
    virtual void setAxisLabelsVisible(bool visible) = 0;
    virtual void setTimeTitle(const QString& title) = 0;
    virtual void setValueTitle(const QString& title) = 0;
    // The time labels' format (QDateTime's); "HH:mm" at first.
    virtual void setTimeFormat(const QString& format) = 0;
    virtual QString timeFormat() const = 0;
    virtual void setTimeTickCount(int count) = 0;
    virtual int timeTickCount() const = 0;
    virtual int valueTickCount() const = 0;
    // Room around the plot.
    virtual void setMargins(const QMargins& margins) = 0;
    virtual QMargins margins() const = 0;

    virtual void setTimeRange(qint64 loMs, qint64 hiMs) = 0;
    virtual std::pair<qint64, qint64> timeRange() const = 0;
    virtual void setValueRange(double min, double max, int ticks) = 0;
    virtual std::pair<double, double> valueRange() const = 0;
    // The round range about [min, max] the value axis would choose.
    virtual ChartNiceRange niceRange(double min, double max, int ticks) = 0;

    // Empties the lines that hold points (before a change of the ranges, which would
    // outline every line again).
    virtual void clearLines() = 0;
    // Shows `lines` in this order; lines beyond them are emptied and hidden.
    virtual void setLines(const std::vector<ChartLine>& lines) = 0;

    // The plot's rectangle, and the mapping between values and positions.
    virtual QRectF plotArea() const = 0;
    virtual QPointF positionOf(const QPointF& value) const = 0;
    virtual QPointF valueAt(const QPointF& position) const = 0;
};

class ChartModule {
public:
    virtual ~ChartModule() = default;

    // A new chart under `parent` (not null): no legend, no animation, the pointer
    // followed, a time axis ("HH:mm") and a value axis (two decimals).
    virtual ChartModuleView* createView(ChartModuleView::Events events, QWidget* parent) = 0;
};

#define WY_CHART_MODULE_IID "com.brenmor.wyclient.ChartModule/1"
Q_DECLARE_INTERFACE(ChartModule, WY_CHART_MODULE_IID)
