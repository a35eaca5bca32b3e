#pragma once

#include <QList>
#include <QPointF>

// The lines of the time charts of the device page and of a monitoring point.

// With `buckets` > 0, a run with more points than two per bucket keeps, per bucket of
// equal time, only its lowest and highest point (in time order) and its first and last
// point: the line looks the same at that many columns and costs far less.
QList<QPointF> decimatedRun(const QList<QPointF>& run, int buckets);
