/*
 * Thins a long run in one pass over its points, keeping the extremes of each stretch that shares a
 * bucket, between the two untouched end points.
 */
#include "kit/kit_time_chart.h"

#include <algorithm>

QList<QPointF> decimatedRun(const QList<QPointF>& run, int buckets)
{
    if (buckets <= 0 || run.size() <= 2 * static_cast<qsizetype>(buckets) + 2) {
        return run;
    }
    const double x0 = run.first().x();
    const double span = run.last().x() - x0;
    // Written as a negation so that a NaN span returns the run unchanged too, like a span of zero.
    if (!(span > 0)) {
        return run;
    }
    QList<QPointF> out;
    out.reserve(2 * static_cast<qsizetype>(buckets) + 2);
    out.append(run.first());
    qsizetype i = 1;
    const qsizetype last = run.size() - 1;
    while (i < last) {
        const auto bucket = static_cast<qint64>((run.at(i).x() - x0) / span * buckets);
        qsizetype lo = i;
        qsizetype hi = i;
        qsizetype j = i + 1;
        for (; j < last && static_cast<qint64>((run.at(j).x() - x0) / span * buckets) == bucket; ++j) {
            if (run.at(j).y() < run.at(lo).y()) {
                lo = j;
            }
            if (run.at(j).y() > run.at(hi).y()) {
                hi = j;
            }
        }
        // Indexes follow time, so the smaller goes first; a flat or single-point bucket leaves lo
        // equal to hi and adds one point.
        out.append(run.at(std::min(lo, hi)));
        if (lo != hi) {
            out.append(run.at(std::max(lo, hi)));
        }
        i = j;
    }
    out.append(run.last());
    return out;
}
