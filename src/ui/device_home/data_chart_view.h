#pragma once

#include "ui/device_home/data_view_model.h"

#include <QChartView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QValueAxis>

#include <optional>

class KitButton;
class QAbstractButton;
class QDateTimeAxis;
class QLineSeries;

// The chart of the data view: one line per run of each visible series on a shared time
// axis ("HH:mm") and value axis (two decimals). The pointer selects the nearest sample
// along the time axis (on hover, on press and while moving after a long press) and
// shows a crosshair with labels on both axes and a tooltip above and to the right of
// it. The wheel zooms the time axis about the pointer, a drag pans it, a double click
// shows everything again; the wheel never scrolls the page. A zoomed or panned live
// chart shows a control that returns it to following the newest data. The time labels
// carry seconds (and milliseconds) when the axis is short enough to need them.
class DataChartView : public QChartView {
    Q_OBJECT
public:
    explicit DataChartView(const DataViewModel& model, QWidget* parent = nullptr);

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
    // Where a sample time and value are drawn, in widget coordinates.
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

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineSeries* seriesAt(int index);
    QStringList valueTickLabels() const;
    void placeFollowButton();
    QFont labelFont() const;
    void updateLabelMargins();
    void drawAxisLabels(QPainter* painter);
    std::pair<QDateTime, QDateTime> timeRangeToShow() const;
    void applyTimeRange();
    // After the time axis got its range: the tick format, label margins and follow button.
    void timeRangeShown();
    void pointAt(const QPointF& pos, bool select);
    QPointF valueAt(const QPointF& pos) const;
    QRectF plotRectInView() const;

    const DataViewModel& m_model;
    QChart* m_chart;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
    QValueAxis m_niceValues; // works out the value axis's nice range, on no chart
    QList<QLineSeries*> m_pool;
    int m_used = 0;
    bool m_openGl = false;

    std::optional<QPointF> m_pointer; // widget coordinates
    std::optional<int> m_selected;
    std::optional<std::pair<double, double>> m_zoom; // time range chosen by the user
    bool m_live = false;
    QString m_timeFormat = QStringLiteral("HH:mm");
    KitButton* m_followButton;
    bool m_pressed = false;
    bool m_longPress = false;
    QPointF m_pressPos;
    QTimer m_longPressTimer;
};
