// Start-up of the client against a bare Qt Widgets program with one window:
//  - time from process start to the first painted frame (goal: at most 1.3 times);
//  - resident memory once the device list shows (goal: at most 1.6 times).
// Each program runs several times as its own process, with the same environment, the
// two alternating; the medians of the runs' ratios are compared.
#include "support/bench_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    double firstFrameMs = 0;
    double rssKiB = 0;
};

QProcessEnvironment environmentFor(const QString& dataDir);
std::optional<Sample> measure(QProcess& process, const QString& program, const QStringList& arguments);

std::optional<Sample> runOnce(const QString& program, const QString& dataDir, const QStringList& arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(dataDir));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    return measure(process, program, arguments);
}

QProcessEnvironment environmentFor(const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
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

std::optional<Sample> measure(QProcess& process, const QString& program, const QStringList& arguments)
{
    Sample sample;
    QElapsedTimer clock;
    QByteArray out;
    clock.start();
    process.start(program, arguments);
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
        if (clock.elapsed() > 30000) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
    }
    const qsizetype at = out.indexOf("rss-kib ");
    if (!framed || at < 0) {
        return std::nullopt;
    }
    sample.rssKiB = out.mid(at + 8).split('\n').value(0).trimmed().toDouble();
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString client = dir + QStringLiteral("/bench_app_client");
    const QString bare = dir + QStringLiteral("/bench_app_bare");
    // Start-up times vary by several milliseconds from run to run on a busy machine: enough
    // runs for the medians to settle.
    constexpr int kRuns = 15;
    RatioSamples firstFrame, memory;
    // One warm-up run each, then alternate so that both see the same machine state.
    for (int i = 0; i < kRuns + 1; ++i) {
        QTemporaryDir data;
        QProcess prepare;
        prepare.setProcessEnvironment(environmentFor(data.path()));
        prepare.start(client, {QStringLiteral("--prepare")});
        prepare.waitForFinished(30000);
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
    }
    printBenchLine("app_first_frame", firstFrame, "ms", "ms", "<=1.3");
    printBenchLine("app_memory_home", memory, "MiB", "MiB", "<=1.6");
    return 0;
}
