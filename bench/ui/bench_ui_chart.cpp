// Live displacement charts: the UI thread's CPU time to take N push messages for 8
// targets, each target's series holding 3,000 points.
//
//  ours:      every message goes as a displacement telemetry object (8 targets, one
//             point each) to the chart state holder, which keeps the 8 series (capped
//             at 3,000 points); the overview tab follows it, rebuilding the data view's
//             rows of the selected target at most once per frame, and the view draws
//             at most once per frame.
//  reference: a QtCharts chart of 8 line series whose points are all replaced at every
//             message, repainting after each.
//
// Messages arrive on a timer (every 10 ms, faster than the screen refreshes, as when a
// device with many targets pushes at a high rate). Both run offscreen at the same size;
// the time is the UI thread's CPU time, so waiting for the next message does not count.
// Goal: ours at most a quarter of the reference.
#include "app/device_page/device_home_config.h"
#include "kit/chart_canvas.h"
#include "state/measurement_chart_bloc.h"
#include "support/bench_report.h"
#include "ui/device_home/data_view.h"
#include "ui/device_home/measurement_tab.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEventLoop>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

#include <time.h>

namespace {

constexpr int kTargets = 8;
constexpr int kPoints = 3000;
constexpr qint64 kStepMs = 200; // 3,000 points fill the 10-minute window
constexpr qint64 kWindowMs = 600'000;
constexpr int kMessageIntervalMs = 10;
const QSize kViewSize(900, 520);

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Point {
    qint64 ts;
    double x;
    double y;
};

// What the chart state holder keeps of the live displacement: per target, the newest
// 3,000 points, oldest first.
class Feeder {
public:
    Feeder()
    {
        m_series.resize(kTargets);
        for (int i = 0; i < kPoints; ++i) {
            push();
        }
    }

    // One push message: one new point per target.
    void push()
    {
        m_now += kStepMs;
        for (int t = 0; t < kTargets; ++t) {
            std::deque<Point>& s = m_series[static_cast<size_t>(t)];
            if (s.size() == kPoints) {
                s.pop_front();
            }
            const double phase = static_cast<double>(m_now) / 5000.0 + t;
            s.push_back({m_now, std::sin(phase) * (t + 1), std::cos(phase) * 0.5});
        }
    }

    const std::deque<Point>& series(int target) const { return m_series[static_cast<size_t>(target)]; }

    qint64 now() const { return m_now; }

    // The push message of the newest point of every target, as the device sends it.
    Json telemetry() const
    {
        Json items = Json::array();
        for (int t = 0; t < kTargets; ++t) {
            const Point& p = m_series[static_cast<size_t>(t)].back();
            items.push_back({{"targetId", "T" + std::to_string(t)}, {"ts", p.ts}, {"sigmaX", p.x}, {"sigmaY", p.y}});
        }
        return Json {{"Displacements", std::move(items)}};
    }

private:
    std::vector<std::deque<Point>> m_series;
    qint64 m_now = 1'700'000'000'000;
};

// Delivers `count` messages on a timer and returns the UI thread's CPU time per message.
double drive(int count, const std::function<void()>& onMessage, const std::function<void()>& settle)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(kMessageIntervalMs);
    timer.setTimerType(Qt::PreciseTimer);
    int delivered = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        onMessage();
        if (++delivered == count) {
            timer.stop();
            QTimer::singleShot(50, &loop, &QEventLoop::quit); // let the last frame draw
        }
    });
    const double start = threadCpuMs();
    timer.start();
    loop.exec();
    settle();
    return (threadCpuMs() - start) / count;
}

double runOurs(int count, int* renders)
{
    Feeder feeder;
    MeasurementChartBloc chart(DatabaseWorker::instance(), [&feeder] { return feeder.now(); });
    // The holder starts with every target's 3,000 points, as after a while of pushes.
    for (int i = 0; i < kPoints; ++i) {
        // Replays the same series point by point.
        Json items = Json::array();
        for (int t = 0; t < kTargets; ++t) {
            const Point& p = feeder.series(t)[static_cast<size_t>(i)];
            items.push_back({{"targetId", "T" + std::to_string(t)}, {"ts", p.ts}, {"sigmaX", p.x}, {"sigmaY", p.y}});
        }
        chart.displacementUpdateData(Json {{"Displacements", std::move(items)}});
    }
    ChartQueryData1 query = ChartQueryData1::initial(QDateTime::fromMSecsSinceEpoch(feeder.now()));
    query.targetId = QStringLiteral("T0");
    chart.updateChartQuery(query, QStringLiteral("bench"));

    auto context = std::make_shared<PageContext>();
    context->now = [&feeder] { return feeder.now(); };
    auto config = std::make_shared<DeviceHomeConfig>();
    config->context = context;
    DeviceScope scope;
    scope.chart = &chart;
    scope.config = config;
    MeasurementTab tab(scope, [](const QString&) {});
    tab.resize(kViewSize.width(), kViewSize.height() + 160);
    tab.show();
    tab.flushChart();
    QCoreApplication::processEvents();
    DataView* view = tab.dataView();
    const int before = view->renderCount();
    const double perMessage = drive(
        count,
        [&] {
            feeder.push();
            chart.displacementUpdateData(feeder.telemetry());
        },
        [&] {
            tab.flushChart();
            QCoreApplication::processEvents();
        });
    *renders = view->renderCount() - before;
    return perMessage;
}

double runReference(int count)
{
    Feeder feeder;
    auto* chart = new QChart();
    chart->legend()->hide();
    auto* x = new QDateTimeAxis();
    x->setFormat(QStringLiteral("HH:mm"));
    auto* y = new QValueAxis();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    std::vector<QLineSeries*> lines;
    for (int t = 0; t < kTargets; ++t) {
        auto* line = new QLineSeries();
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        lines.push_back(line);
    }
    QChartView view(chart);
    view.resize(kViewSize);
    view.show();
    const auto replaceAll = [&] {
        for (int t = 0; t < kTargets; ++t) {
            QList<QPointF> points;
            points.reserve(kPoints);
            for (const Point& p : feeder.series(t)) {
                points.append(QPointF(static_cast<double>(p.ts), p.x));
            }
            lines[static_cast<size_t>(t)]->replace(points);
        }
        const std::deque<Point>& s = feeder.series(0);
        x->setRange(QDateTime::fromMSecsSinceEpoch(s.front().ts), QDateTime::fromMSecsSinceEpoch(s.back().ts));
        y->setRange(-kTargets, kTargets);
    };
    replaceAll();
    QCoreApplication::processEvents();
    return drive(
        count,
        [&] {
            feeder.push();
            replaceAll();
        },
        [] { QCoreApplication::processEvents(); });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    setChartModulePath(QStringLiteral(WY_CHART_MODULE_PATH));
    int count = 300;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--messages=")) {
            count = QByteArray(argv[i]).mid(11).toInt();
        }
    }
    int renders = 0;
    const RatioSamples samples = interleave(
        kMinRounds, [&] { return runOurs(count, &renders); }, [&] { return runReference(count); });
    std::printf("ui_chart_live: %d messages every %d ms, 8 targets x 3000 points; data view drew %d frames a round\n",
        count, kMessageIntervalMs, renders);
    printBenchLine("ui_chart_live_messages", samples, "ms/msg", "ms/msg", "<=0.10");
    return 0;
}
