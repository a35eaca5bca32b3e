#pragma once

#include "app/pages/time_chart_host.h"
#include "ui/device_home/logic/data_view_model.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class ChartModuleView;
class KitButton;
class QAbstractButton;
class QLabel;
class QMouseEvent;
class QPainter;
class QWheelEvent;

// The chart of the data view: one line per run of each visible series on a shared time
// axis ("HH:mm") and value axis (two decimals). The pointer selects the nearest sample
// along the time axis (on hover, on press and while moving after a long press) and
// shows a crosshair with labels on both axes and a tooltip above and to the right of
// it. The wheel zooms the time axis about the pointer, a drag pans it, a double click
// shows everything again; the wheel never scrolls the page. A zoomed or panned live
// chart shows a control that returns it to following the newest data. The time labels
// carry seconds (and milliseconds) when the axis is short enough to need them.
// The chart itself is drawn by the chart module, loaded with the first chart; without
// it the view says why the chart cannot be shown.
class DataChartView : public TimeChartHost {
    Q_OBJECT
public:
    explicit DataChartView(const DataViewModel& model, QWidget* parent = nullptr);
    ~DataChartView() override;

    // Takes the model's current series and ranges.
    void render();

    // Whether the time axis follows the data (neither zoomed nor panned by the user).
    bool following() const { return !m_zoom; }
    // Drops the user's zoom and pan: the axis spans the data again.
    void follow();
    // Live data: a zoomed or panned chart then offers the way back.
    void setLive(bool live);
    QAbstractButton* followButton() const;
    // The format of the time labels (axis, crosshair and tooltip) for the shown range.
    QString timeFormat() const { return m_timeFormat; }
    QStringList timeTickLabels() const;

    std::optional<int> selectedRow() const { return m_selected; }
    QStringList tooltipLines() const;
    // Where a sample time and value are drawn, in viewport coordinates.
    QPointF positionOf(double timeMs, double value) const;
    // The time axis range shown, in milliseconds since the epoch.
    std::pair<double, double> timeRange() const;
    std::pair<double, double> valueAxisRange() const;
    int visibleLineCount() const;
    bool usesOpenGL() const { return m_openGl; }

    // Lines with at most this many points show their points; longer live series are
    // drawn by OpenGL where the display offers it.
    static constexpr int kMarkerLimit = 500;
    static constexpr int kOpenGlFrom = 1000;
    static constexpr int kLongPressMs = 500;

private:
    bool mouseMoved(QMouseEvent* event);
    bool mousePressed(QMouseEvent* event);
    void wheelTurned(QWheelEvent* event);
    void pointerLeft();
    void paintOverlay(QPainter* painter);
    QStringList valueTickLabels() const;
    void placeFollowButton();
    QFont labelFont() const;
    void updateLabelMargins();
    void drawAxisLabels(QPainter* painter);
    std::pair<qint64, qint64> timeRangeToShow() const;
    void applyTimeRange();
    // After the time axis got its range: the tick format, label margins and follow button.
    void timeRangeShown();
    void pointAt(const QPointF& pos, bool select);
    QPointF valueAt(const QPointF& pos) const;
    QRectF plotRectInView() const;

    const DataViewModel& m_model;
    int m_used = 0;
    int m_linesMade = 0; // the most lines the chart has held
    bool m_openGl = false;

    std::optional<QPointF> m_pointer; // viewport coordinates
    std::optional<int> m_selected;
    std::optional<std::pair<double, double>> m_zoom; // time range chosen by the user
    bool m_live = false;
    QString m_timeFormat = QStringLiteral("HH:mm");
    KitButton* m_followButton = nullptr;
    bool m_pressed = false;
    bool m_longPress = false;
    QPointF m_pressPos;
    QTimer m_longPressTimer;
};
