// The device page under a flood of pushes: the simulated device, a process of its own
// on loopback, pushes displacement for 40 targets as fast as it can while the page
// shows its overview chart, offscreen.
//
//  - stall: a 1 ms precise timer on the UI thread measures the gaps between its ticks;
//    the flood runs for 9 windows of 10 s (--windows=N, --window-ms=MS), and each
//    window's longest gap, less the timer's own millisecond, is one round against a
//    budget of 100 ms (goal: under it);
//  - memory: after the first minute (--memory-from-ms=MS) the resident memory is sampled
//    every 5 s until the end, each sample against the memory at the first minute (goal:
//    flat, at most 3% above it).
//
// The frames taken per second and how far the newest point lags the clock show whether
// the page keeps up with the device.
#include "support/bench_report.h"
#include "support/event_loop.h"

#include "app/l10n/app_localizer.h"
#include "core/client_web_socket.h"
#include "core/folders.h"
#include "core/outside_addresses.h"
#include "device/wy_api_client.h"
#include "kit/chart_canvas.h"
#include "model/scale_converter.h"
#include "state/device_session.h"
#include "state/measurement_chart_bloc.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/device_home/device_overview.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTargets = 40;
constexpr double kBudgetMs = 100.0;
const QString kDeviceId = QStringLiteral("WY-FLOOD-0001");

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        spinEventLoop(10);
    }
    return true;
}

// Starts the simulated device; returns its port, 0 when it did not start.
quint16 startDevice(QProcess& process)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(WY_DEVICE_SIM_EXE),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-dnssd"), QStringLiteral("--device-id"),
            kDeviceId, QStringLiteral("--targets"), QString::number(kTargets), QStringLiteral("--push-interval-ms"),
            QStringLiteral("0")});
    if (!process.waitForStarted(10000)) {
        return 0;
    }
    QByteArray out;
    while (!out.contains('\n') && process.waitForReadyRead(10000)) {
        out += process.readAllStandardOutput();
    }
    const QByteArray marker = "listening on 127.0.0.1:";
    const qsizetype at = out.indexOf(marker);
    return at < 0 ? 0 : static_cast<quint16>(out.mid(at + marker.size()).split(' ').value(0).toUInt());
}

int argument(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix = QByteArray("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(prefix)) {
            return QByteArray(argv[i]).mid(prefix.size()).toInt();
        }
    }
    return fallback;
}

int runBench(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setChartModulePath(QStringLiteral(WY_CHART_MODULE_PATH));
    setWebSocketModulePath(QStringLiteral(WY_WEB_SOCKET_MODULE_PATH));
    // 60 s of flood for the stall, 30 s more for the memory after the first minute.
    const int windowMs = argument(argc, argv, "window-ms", 10000);
    const int windows = std::max(kMinRounds, argument(argc, argv, "windows", 9));
    const int memoryFromMs = argument(argc, argv, "memory-from-ms", 60000);

    AppLocalizer::instance().setLanguage(Language::en_US);
    ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
    QTemporaryDir dirs;
    AppFolders::setOverrides(dirs.path() + QStringLiteral("/Documents"), dirs.path() + QStringLiteral("/AppSupport"));

    QProcess device;
    const quint16 port = startDevice(device);
    if (port == 0) {
        std::fprintf(stderr, "bench_ui_push_flood: the simulated device did not start\n");
        return 1;
    }
    OutsideAddresses addresses;
    addresses.deviceGatewayHost = QStringLiteral("127.0.0.1");
    addresses.deviceGatewayPort = port;
    addresses.dnsSdGroup = QStringLiteral("127.0.0.1");
    addresses.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
    addresses.updateHost = QStringLiteral("http://127.0.0.1:9");
    OutsideAddresses::setCurrent(addresses);

    WyDeviceRepository::SaveOptions at {QStringLiteral("127.0.0.1"), QStringLiteral("M4R"), port};
    runToEnd(WyDeviceRepository(DatabaseWorker::instance())
                 .saveDevice(kDeviceId, std::nullopt, QStringLiteral("Flood"), true, true, at));

    WyApiClient api;
    auto context = std::make_shared<PageContext>();
    context->api = &api;
    context->push = [](QWidget* page) { page->deleteLater(); };
    context->back = [] {};
    auto config = std::make_shared<DeviceHomeConfig>();
    config->context = context;
    config->sendSyncStop = [] {};
    auto page = std::make_unique<DeviceOverview>(kDeviceId, config);
    page->resize(1280, 800);
    page->show();

    // The page is up and the chart follows the first target once frames arrive.
    const auto chart
        = [&page]() -> MeasurementChartBloc* { return page->session() ? page->session()->chart() : nullptr; };
    if (!waitFor([&] { return chart() && chart()->state().chartQuery.targetId && chart()->state().liveRevision > 100; },
            30000)) {
        std::fprintf(stderr, "bench_ui_push_flood: no live frames reached the chart\n");
        return 1;
    }

    StallWatch watch;
    watch.start();

    std::vector<double> stalls;
    RatioSamples memory;
    double memoryAtMinute = 0;
    quint64 frames = chart()->state().liveRevision;
    constexpr int kSampleMs = 5000;
    int sampled = 0;
    for (int w = 0; w < windows; ++w) {
        watch.reset();
        for (int at = 0; at < windowMs; at += kSampleMs) {
            spinEventLoop(std::min(kSampleMs, windowMs - at));
            sampled += std::min(kSampleMs, windowMs - at);
            if (sampled >= memoryFromMs) {
                const double mb = residentMb();
                if (memoryAtMinute == 0) {
                    memoryAtMinute = mb;
                } else {
                    memory.add(mb, memoryAtMinute);
                }
            }
        }
        stalls.push_back(watch.longestMs());
        const MeasurementChartState& state = chart()->state();
        const LiveSeries* shown = state.chartData->series(*state.chartQuery.targetId);
        const double lagMs = shown
            ? static_cast<double>(QDateTime::currentMSecsSinceEpoch() - shown->timestamp(shown->size() - 1))
            : -1;
        std::printf("ui_push_flood: window %d: %.0f frames/s taken, newest point %.0f ms old, longest stall %.1f ms, "
                    "%.1f MB resident\n",
            w + 1, static_cast<double>(state.liveRevision - frames) * 1000.0 / windowMs, lagMs, watch.longestMs(),
            residentMb());
        std::fflush(stdout);
        frames = state.liveRevision;
    }
    watch.stop();
    printBudgetLine("ui_push_flood_stall", stalls, "ms", kBudgetMs, "<1.0");
    if (!memory.ours.empty()) {
        printBenchLine("ui_push_flood_memory", memory, "MB", "MB", "<=1.03");
    }

    page.reset();
    spinEventLoop(200);
    device.terminate();
    device.waitForFinished(5000);
    runToEnd(DatabaseWorker::instance().closeAllDatabases());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarkMain("bench_ui_push_flood", [&] { return runBench(argc, argv); });
}
