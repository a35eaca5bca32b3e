#pragma once

#include "app/pages/time_chart_host.h"
#include "platform/monitoring_point.h"
#include "ui/projects/logic/point_telemetry_rules.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class ChartModuleView;
class QLabel;
class QPainter;

// The chart of a point data page: one line per point with values on a shared time axis
// ("Time") and value axis (titled with the metric, two decimals, nice bounds). Lines of
// few values are drawn as smooth curves; long ones are reduced to what the plot's width
// can show and drawn straight, so a flush of live values costs little. The pointer
// selects the value nearest along the time axis (hover, press, and moving while
// pressed) and shows a crosshair and a tooltip with the point and its value above and
// to the right of it. The chart itself is drawn by the chart module, loaded with the
// first chart; without it the view says why the chart cannot be shown.
class PointChartView : public TimeChartHost {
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
    ~PointChartView() override;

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
    // Selects the value nearest a position of the viewport, as the pointer does.
    void pointAt(const QPointF& pos);

    // Lines of at most this many values are drawn as smooth curves.
    static constexpr int kSmoothLimit = 300;

private:
    struct Drawn {
        QString key;
        QColor color;
        bool smooth = false;
        QList<QPointF> points;
    };
    struct Selected {
        QString key;
        double ts = 0;
        double value = 0;
    };

    void pointerLeft();
    void paintOverlay(QPainter* painter);

    QString m_timeFormat = QStringLiteral("HH:mm");
    std::vector<Drawn> m_drawn; // the lines in use
    int m_used = 0;
    std::optional<QPointF> m_pointer;
    std::optional<Selected> m_selected;
};
