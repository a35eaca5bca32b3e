// Live values on a point data page: the UI thread's CPU time per flush of the live
// buffers to the chart, offscreen.
//
// The page shows 8 selected points (3 metrics each, one of them shown), each holding a
// 5,000-value series, and receives live values at 10 a second per point; a flush comes
// every 400 ms, so each one brings 4 new values per point and drops the 4 oldest.
//
//  ours:      the page's chart (PointChartView) takes the flushed series: it keeps its
//             lines and axes, reduces each long line to what the plot's width shows,
//             and draws once.
//  reference: a QtCharts chart whose series are all rebuilt from scratch at every
//             flush (every series removed, new line series filled with every value,
//             attached to the axes), then drawn once.
//
// Both run at the same size and draw synchronously after each flush; the time is the
// UI thread's CPU time, so waiting for nothing counts. Several interleaved rounds; the
// median ratio with its spread. Goal: ours at most a quarter of the reference.
#include "support/bench_report.h"

#include "kit/chart_canvas.h"
#include "platform/monitoring_point.h"
#include "ui/projects/logic/point_detail_rules.h"
#include "ui/projects/logic/point_telemetry_rules.h"
#include "ui/projects/point_chart_view.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>
#include <cstdio>
#include <vector>

#include <time.h>

namespace {

constexpr int kPoints = 8;
constexpr int kHistory = 5000;
constexpr int kPerSecond = 10;
constexpr int kFlushMs = 400;
constexpr int kPerFlush = kPerSecond * kFlushMs / 1000;
const QSize kViewSize(900, 400);

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The selected points and their series, as the page's telemetry holds them.
class Feeder {
public:
    Feeder()
    {
        for (int p = 0; p < kPoints; ++p) {
            brenmor_client::MonitoringPoint point;
            point.id = brenmor_client::AssetId(
                QStringLiteral("a2000000-0000-4000-8000-%1").arg(p, 12, 10, QLatin1Char('0')));
            point.label = QStringLiteral("Point %1").arg(p + 1);
            point.fields = {QStringLiteral("displacementX"), QStringLiteral("displacementY"), QStringLiteral("tilt")};
            m_points.push_back(point);
        }
        for (int i = 0; i < kHistory; ++i) {
            add(false);
        }
    }

    // One flush: the values received since the last one, the oldest dropped.
    void flush()
    {
        for (int i = 0; i < kPerFlush; ++i) {
            add(true);
        }
    }

    const std::vector<brenmor_client::MonitoringPoint>& points() const { return m_points; }
    const PointSeries& series() const { return m_series; }

private:
    void add(bool drop)
    {
        m_now += 1000 / kPerSecond;
        for (int p = 0; p < kPoints; ++p) {
            const auto& point = m_points[static_cast<std::size_t>(p)];
            std::vector<TelemetryPoint>& s = m_series[point.id.id()];
            if (drop) {
                s.erase(s.begin());
            }
            const double phase = static_cast<double>(m_now) / 20000.0 + p;
            s.push_back({m_now, std::sin(phase) * (p + 1) + std::sin(phase * 7) * 0.2, point.label});
        }
    }

    std::vector<brenmor_client::MonitoringPoint> m_points;
    PointSeries m_series;
    qint64 m_now = 1'735'689'600'000;
};

double runOurs(int flushes)
{
    Feeder feeder;
    PointChartView view;
    view.resize(kViewSize);
    view.show();
    const auto renderNow = [&] {
        std::vector<PointChartView::Line> lines;
        const auto withValues = pointdata::pointsWithValues(feeder.points(), feeder.series());
        for (std::size_t i = 0; i < withValues.size(); ++i) {
            const auto& values = feeder.series().at(withValues[i].id.id());
            lines.push_back({values.front().pointKey, pointdata::pointColor(static_cast<int>(i)), &values});
        }
        view.render(lines, QStringLiteral("displacementX"), QStringLiteral("HH:mm"));
        view.viewport()->repaint();
    };
    renderNow();
    QCoreApplication::processEvents();
    const double start = threadCpuMs();
    for (int i = 0; i < flushes; ++i) {
        feeder.flush();
        renderNow();
    }
    return (threadCpuMs() - start) / flushes;
}

double runReference(int flushes)
{
    Feeder feeder;
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* x = new QDateTimeAxis();
    x->setFormat(QStringLiteral("HH:mm"));
    x->setTickCount(4);
    auto* y = new QValueAxis();
    y->setLabelFormat(QStringLiteral("%.2f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(kViewSize);
    view.show();
    const auto rebuild = [&] {
        chart->removeAllSeries();
        double lo = 1e300;
        double hi = -1e300;
        qint64 first = 0;
        qint64 last = 0;
        int index = 0;
        for (const auto& point : feeder.points()) {
            const auto& values = feeder.series().at(point.id.id());
            auto* line = new QLineSeries();
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(values.size()));
            for (const TelemetryPoint& v : values) {
                points.append(QPointF(static_cast<double>(v.ts), v.value));
                lo = std::min(lo, v.value);
                hi = std::max(hi, v.value);
            }
            first = values.front().ts;
            last = values.back().ts;
            line->replace(points);
            line->setPen(QPen(pointdata::pointColor(index++), 2));
            chart->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
        }
        x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
        y->setRange(lo, hi);
        y->applyNiceNumbers();
        view.viewport()->repaint();
    };
    rebuild();
    QCoreApplication::processEvents();
    const double start = threadCpuMs();
    for (int i = 0; i < flushes; ++i) {
        feeder.flush();
        rebuild();
    }
    return (threadCpuMs() - start) / flushes;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    setChartModulePath(QStringLiteral(WY_CHART_MODULE_PATH));
    int flushes = 40;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--flushes=")) {
            flushes = QByteArray(argv[i]).mid(10).toInt();
        }
    }
    const RatioSamples samples = interleave(
        kMinRounds, [&] { return runOurs(flushes); }, [&] { return runReference(flushes); });
    std::printf("ui_point_live_flush: %d points x %d values, %d new values per point per %d ms flush, %d flushes a "
                "round\n",
        kPoints, kHistory, kPerFlush, kFlushMs, flushes);
    printBenchLine("ui_point_live_flush", samples, "ms/flush", "ms/flush", "<=0.25");
    return 0;
}
