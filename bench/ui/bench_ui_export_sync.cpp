// The export and sync pages while the measurement engine works: the longest stall of
// the UI thread's event loop, and the longest wait between two progress messages on the
// page, offscreen.
//
// A device page's stack is opened against the simulated device (its own process on
// loopback, holding 4 targets x 250,000 records). The device's database already holds
// 4 x 1,000,000 records. In each of several rounds the export page exports all of them
// to CSV; then the sync page copies the device's 4 x 250,000 records (before each round
// the records of the previous round's sync and its synchronised ranges are removed).
// Both run through the pages, the engine library of this build and the bridge, as the
// operator starts them. A 1 ms precise timer on the UI thread measures the gaps between
// its ticks; the longest gap, less the timer's own millisecond, is the stall. The page's
// progress counter is read at every tick; the longest time between two updates while a
// job runs is the progress gap. Each round gives one stall and one gap. Goals: a stall
// under 50 ms, and progress at least twice a second (a gap under 500 ms); the lines'
// references are those budgets.
#include "support/bench_report.h"
#include "support/event_loop.h"
#include "support/telemetry_fill.h"

#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/outside_addresses.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "record_source.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "storage/database_worker.h"
#include "ui/measurement/measurement_export.h"
#include "ui/measurement/measurement_sync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double kStallBudgetMs = 50.0;
constexpr double kProgressBudgetMs = 500.0;
constexpr std::int64_t kExportPerTarget = 1'000'000;
constexpr std::int64_t kSyncPerTarget = 250'000;
constexpr std::int64_t kFirstTs = 1704067200000;
constexpr std::int64_t kStepMs = 1000;
const char* const kDeviceId = "WY-BENCH-0001";
const char* const kTargets[] = {"T01", "T02", "T03", "T04"};

// The device's database with 4 x 1,000,000 records.
void fillDatabase(const QString& folder)
{
    RecordSource source(RecordSource::Options {5, kFirstTs, kStepMs});
    for (const char* target : kTargets) {
        source.setRecordCount(target, kExportPerTarget);
    }
    insertRecords(folder.toStdString(), source);
}

int runBench(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    QTemporaryDir dirs;
    AppFolders::setOverrides(dirs.path() + QStringLiteral("/Documents"), dirs.path() + QStringLiteral("/AppSupport"));
    QDir().mkpath(dirs.path() + QStringLiteral("/Documents"));

    // The device, in a process of its own: its serving is not the client's work.
    QProcess device;
    device.setProgram(QStringLiteral(WY_DEVICE_SIM_EXE));
    device.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--model"),
        QStringLiteral("M4R"), QStringLiteral("--device-id"), QString::fromLatin1(kDeviceId),
        QStringLiteral("--status"), QStringLiteral("2"), QStringLiteral("--records"), QString::number(kSyncPerTarget),
        QStringLiteral("--recent-records"), QStringLiteral("--push-interval-ms"), QStringLiteral("3600000"),
        QStringLiteral("--environment-interval-ms"), QStringLiteral("3600000"), QStringLiteral("--no-dnssd")});
    device.start();
    if (!device.waitForStarted(5000) || !device.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the simulated device did not start\n");
        return 2;
    }
    const QString line = QString::fromUtf8(device.readLine());
    const quint16 port = line.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0).toUShort();
    OutsideAddresses addresses;
    addresses.deviceGatewayHost = QStringLiteral("127.0.0.1");
    addresses.deviceGatewayPort = port;
    addresses.dnsSdGroup = QStringLiteral("127.0.0.1");
    addresses.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
    addresses.updateHost = QStringLiteral("http://127.0.0.1:9");
    OutsideAddresses::setCurrent(addresses);

    QElapsedTimer filling;
    filling.start();
    fillDatabase(getDatabasePath(QString::fromLatin1(kDeviceId)));
    const double fillMs = static_cast<double>(filling.elapsed());

    EngineBridge::setLibraryPath(QStringLiteral(WY_HUB_LIBRARY));
    EngineBridge::instance().start();

    auto config = std::make_shared<DeviceHomeConfig>();
    config->sendSyncStop = [] {};
    DeviceSession session(
        QString::fromLatin1(kDeviceId), config->apiClient(), DatabaseWorker::instance(), sessionOptionsOf(config));
    runToEnd(session.initializeDevice());
    while (!session.targets() || session.targets()->state().targets.size() < 4) {
        spinEventLoop(10);
    }
    const DeviceScope scope = DeviceScope::of(session, config);

    const QString databaseFolder = getDatabasePath(QString::fromLatin1(kDeviceId));
    const std::int64_t lastFilledTs = kFirstTs + (kExportPerTarget - 1) * kStepMs;
    StallWatch watch;
    std::vector<double> stalls;
    std::vector<double> gaps;
    bool allFinished = true;
    for (int round = 1; round <= kMinRounds; ++round) {
        forgetSyncedRecords(databaseFolder.toStdString(), lastFilledTs);
        QElapsedTimer job;
        watch.start();

        MeasurementExport exportPage(scope);
        exportPage.resize(450, 720);
        exportPage.show();
        watch.followProgress([&] { return exportPage.progressUpdates(); },
            [&] { return exportPage.progress() && exportPage.progress()->state == ExportState::running; });
        job.start();
        exportPage.exportButton()->click();
        while (!exportPage.progress() || exportPage.progress()->state == ExportState::running) {
            spinEventLoop(5);
        }
        const double exportMs = static_cast<double>(job.elapsed());
        const int exportUpdates = exportPage.progressUpdates();
        const bool exported = exportPage.progress()->state == ExportState::finished;

        MeasurementSync syncPage(scope);
        syncPage.resize(450, 600);
        syncPage.show();
        watch.followProgress([&] { return syncPage.progressUpdates(); },
            [&] { return syncPage.progress() && syncPage.progress()->state == SyncState::running; });
        job.restart();
        syncPage.syncButton()->click();
        while (!syncPage.progress() || syncPage.progress()->state == SyncState::running) {
            spinEventLoop(5);
        }
        const double syncMs = static_cast<double>(job.elapsed());
        const bool synced = syncPage.progress()->state == SyncState::finished;
        watch.followProgress({}, {});
        watch.stop();

        std::printf("ui_export_sync: round %d: export %s in %.0f ms with %d progress updates; sync of 4 x %lld records "
                    "%s in %.0f ms with %d progress updates; longest stall %.1f ms, longest progress gap %.1f ms\n",
            round, exported ? "finished" : "did not finish", exportMs, exportUpdates,
            static_cast<long long>(kSyncPerTarget), synced ? "finished" : "did not finish", syncMs,
            syncPage.progressUpdates(), watch.longestMs(), watch.longestProgressGapMs());
        stalls.push_back(watch.longestMs());
        gaps.push_back(watch.longestProgressGapMs());
        allFinished = allFinished && exported && synced;
    }
    std::printf("ui_export_sync: database of 4 x %lld records made in %.0f ms\n",
        static_cast<long long>(kExportPerTarget), fillMs);
    printBudgetLine("ui_export_sync_stall", stalls, "ms", kStallBudgetMs, "<1.0");
    printBudgetLine("ui_export_sync_progress_gap", gaps, "ms", kProgressBudgetMs, "<1.0");

    session.close();
    runToEnd(DatabaseWorker::instance().closeAllDatabases());
    device.terminate();
    device.waitForFinished(5000);
    return allFinished ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarkMain("bench_ui_export_sync", [&] { return runBench(argc, argv); });
}
