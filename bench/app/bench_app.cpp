// Start-up of the shipped client against a bare Qt Widgets program with one window:
//  - time from process start to the first painted frame (goal: at most 1.5 times);
//  - resident memory once the device list shows (goal: at most 1.8 times);
//  - shared libraries loaded once the device list shows (goal: at most 1.6 times).
// The client is the executable scripts/run.sh starts, with every view area; it prints its
// marks itself (WY_STARTUP_MARKS). Each program runs several times as its own process,
// with the same environment, the two alternating; the medians of the runs' ratios are
// compared.
#include "app/settings/preference_store.h"
#include "app/startup/app_assets.h"
#include "support/bench_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

struct Sample {
    double firstFrameMs = 0;
    double rssKiB = 0;
    double libraries = 0;
};

QProcessEnvironment environmentFor(const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("WY_STARTUP_MARKS"), QStringLiteral("1"));
    env.insert(QStringLiteral("WY_APP_SUPPORT_DIR"), dataDir + QStringLiteral("/support"));
    env.insert(QStringLiteral("WY_DOCUMENTS_DIR"), dataDir + QStringLiteral("/documents"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataDir + QStringLiteral("/config"));
    // Every address the client reaches on its own stays on loopback.
    env.insert(QStringLiteral("WY_UPDATE_HOST"), QStringLiteral("https://127.0.0.1:9"));
    env.insert(QStringLiteral("WY_PLATFORM_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("WY_DEVICE_GATEWAY_HOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("WY_DNSSD_GROUP"), QStringLiteral("127.0.0.1"));
    return env;
}

// The value after `key ` on a line of `out`.
std::optional<double> markValue(const QByteArray& out, const QByteArray& key)
{
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(key + ' ')) {
            bool ok = false;
            const double value = line.mid(key.size() + 1).trimmed().toDouble(&ok);
            if (ok) {
                return value;
            }
        }
    }
    return std::nullopt;
}

std::optional<Sample> runOnce(const QString& program, const QString& dataDir)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dataDir));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    Sample sample;
    QElapsedTimer clock;
    QByteArray out;
    clock.start();
    process.start(program, QStringList {});
    if (!process.waitForStarted(10000)) {
        return std::nullopt;
    }
    bool framed = false;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
        if (!framed && out.contains("first-frame")) {
            sample.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            framed = true;
        }
        if (clock.elapsed() > 60000) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
    }
    const std::optional<double> rss = markValue(out, "rss-kib");
    const std::optional<double> libraries = markValue(out, "libraries");
    if (!framed || !rss || !libraries) {
        return std::nullopt;
    }
    sample.rssKiB = *rss;
    sample.libraries = *libraries;
    return sample;
}

// Run in a process of its own with the run's environment: the terms as accepted, so
// that the start goes to the device list.
int prepare()
{
    FilePreferenceStore store(FilePreferenceStore::defaultFilePath());
    store.setString(QStringLiteral("tos"), sha256Hex(readAssetText(QStringLiteral("tos.md"))));
    store.setString(QStringLiteral("pp"), sha256Hex(readAssetText(QStringLiteral("pp.md"))));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--prepare") {
        return prepare();
    }
    const QString client = QStringLiteral(WY_CLIENT_PATH);
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_app_bare");
    // Start-up times vary by several milliseconds from run to run on a busy machine: enough
    // runs for the medians to settle.
    constexpr int kRuns = 15;
    RatioSamples firstFrame, memory, libraries;
    // One warm-up run each, then alternate so that both see the same machine state.
    for (int i = 0; i < kRuns + 1; ++i) {
        QTemporaryDir data;
        QProcess preparing;
        preparing.setProcessEnvironment(environmentFor(data.path()));
        preparing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare")});
        if (!preparing.waitForFinished(30000) || preparing.exitCode() != 0) {
            std::fprintf(stderr, "bench_app: preparing a run failed\n");
            return 1;
        }
        const auto c = runOnce(client, data.path());
        const auto b = runOnce(bare, data.path());
        if (!c || !b) {
            std::fprintf(stderr, "bench_app: a run failed (%s)\n", !c ? "client" : "bare window");
            return 1;
        }
        if (i == 0) {
            continue;
        }
        firstFrame.add(c->firstFrameMs, b->firstFrameMs);
        memory.add(c->rssKiB / 1024.0, b->rssKiB / 1024.0);
        libraries.add(c->libraries, b->libraries);
    }
    printBenchLine("app_first_frame", firstFrame, "ms", "ms", "<=1.5");
    printBenchLine("app_memory_home", memory, "MiB", "MiB", "<=1.8");
    printBenchLine("app_libraries_home", libraries, "libraries", "libraries", "<=1.6");
    return 0;
}
