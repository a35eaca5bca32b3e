#pragma once

#include "platform/monitoring_point.h"
#include "ui/projects/point_telemetry_rules.h"

#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QValueAxis>

#include <optional>
#include <vector>

class QDateTimeAxis;
class QXYSeries;

// The chart of a point data page: one line per point with values on a shared time axis
// ("Time") and value axis (titled with the metric, two decimals, nice bounds). Lines of
// few values are drawn as smooth curves; long ones are reduced to what the plot's width
// can show and drawn straight, so a flush of live values costs little. The pointer
// selects the value nearest along the time axis (hover, press, and moving while
// pressed) and shows a crosshair and a tooltip with the point and its value above and
// to the right of it.
class PointChartView : public QChartView {
    Q_OBJECT
public:
    // One line: the point's key (legend and tooltip), its colour and its values (read
    // during the call only).
    struct Line {
        QString key;
        QColor color;
        const std::vector<TelemetryPoint>* values = nullptr;
    };

    explicit PointChartView(QWidget* parent = nullptr);

    // Takes the lines, the metric (the value axis's title) and the time label format.
    void render(const std::vector<Line>& lines, const QString& metric, const QString& timeFormat);
    // Re-reads the axis titles after a language switch.
    void setTimeTitle(const QString& title);

    QString timeFormat() const;
    int lineCount() const { return m_used; }
    // Points drawn by line `index` (after reduction), and whether it is a smooth curve.
    int drawnPointCount(int index) const;
    bool smooth(int index) const;
    QColor lineColor(int index) const;
    // The selected value's tooltip ("key: value"), empty without a selection.
    QString tooltipText() const;
    // Selects the value nearest a position of the widget, as the pointer does.
    void pointAt(const QPointF& pos);

    // Lines of at most this many values are drawn as smooth curves.
    static constexpr int kSmoothLimit = 300;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    QXYSeries* lineAt(int index, bool smooth);
    QRectF plotRectInView() const;

    struct Selected {
        QString key;
        double ts = 0;
        double value = 0;
    };

    QChart* m_chart;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
    QValueAxis m_nice; // works out the value axis's nice range, on no chart
    QList<QXYSeries*> m_pool;
    int m_used = 0;
    QStringList m_keys; // of the lines in use
    std::optional<QPointF> m_pointer;
    std::optional<Selected> m_selected;
};
