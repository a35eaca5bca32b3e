#pragma once

#include "kit/chart_module.h"
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

// A page's time chart: the chart from the chart module or, when the module does not load,
// a note in its place that says why in the user's language. The views built on it draw
// and handle the pointer through the module's chart.
class TimeChartHost : public QWidget {
public:
    explicit TimeChartHost(QWidget* parent = nullptr);

    // The chart's drawing area, where the pointer's events arrive.
    QWidget* viewport() const;
    // The text shown in place of the chart when the chart module cannot be loaded;
    // empty while the chart is shown.
    QString unavailableText() const;

protected:
    // Adds the chart made with `events` to `layout`, or the note (object name
    // "chartUnavailable", in the colour `noteColor` gives, again at each theme change) when the module does not load;
    // the chart is in m_canvas, null in the second case.
    void placeChart(ChartModuleView::Events events, QBoxLayout* layout, std::function<QColor()> noteColor);
    // Deletes the chart. A view built on this calls it first in its destructor: the
    // chart's events call into the view, whose members are gone by the time this class's
    // children are deleted.
    void dropChart();

    ChartModuleView* m_canvas = nullptr; // null when the chart module did not load

private:
    QLabel* m_unavailable = nullptr;
};
