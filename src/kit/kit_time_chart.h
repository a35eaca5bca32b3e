#pragma once

#include <QList>
#include <QPointF>

class QChart;
class QChartView;
class QDateTimeAxis;
class QValueAxis;

// The time charts of the device page and of a monitoring point.

// Sets up `view` to show `chart` with a time axis `x` ("HH:mm") at the bottom and a value
// axis `y` (two decimals) at the left, in the theme's chart colours: no legend, no
// animation, no rubber band, the pointer followed, the whole view redrawn at each change.
void setUpTimeChart(QChartView* view, QChart* chart, QDateTimeAxis* x, QValueAxis* y);

// With `buckets` > 0, a run with more points than two per bucket keeps, per bucket of
// equal time, only its lowest and highest point (in time order) and its first and last
// point: the line looks the same at that many columns and costs far less.
QList<QPointF> decimatedRun(const QList<QPointF>& run, int buckets);
