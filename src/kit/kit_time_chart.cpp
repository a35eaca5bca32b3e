#include "kit/kit_time_chart.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QValueAxis>

#include <algorithm>

void setUpTimeChart(QChartView* view, QChart* chart, QDateTimeAxis* x, QValueAxis* y)
{
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    x->setFormat(QStringLiteral("HH:mm"));
    y->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    KitResources::followStyle(view, [chart, x, y] {
        chart->setBackgroundBrush(kitColor(KitColor::chartBackground));
        for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) {
            axis->setGridLineColor(kitColor(KitColor::chartGrid));
            axis->setLinePenColor(kitColor(KitColor::chartAxisLine));
        }
    });
    // The view came with a chart of its own, which it does not delete when replaced.
    QChart* initial = view->chart();
    view->setChart(chart);
    delete initial;
    view->setRenderHint(QPainter::Antialiasing);
    view->setMouseTracking(true);
    view->setRubberBand(QChartView::NoRubberBand);
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

QList<QPointF> decimatedRun(const QList<QPointF>& run, int buckets)
{
    if (buckets <= 0 || run.size() <= 2 * static_cast<qsizetype>(buckets) + 2) {
        return run;
    }
    const double x0 = run.first().x();
    const double span = run.last().x() - x0;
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
        out.append(run.at(std::min(lo, hi)));
        if (lo != hi) {
            out.append(run.at(std::max(lo, hi)));
        }
        i = j;
    }
    out.append(run.last());
    return out;
}
