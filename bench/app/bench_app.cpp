// Start-up of the client against a bare Qt Widgets program with one window:
//  - time from process start to the first painted frame (goal: at most 1.5 times);
//  - resident memory once the device list shows (goal: at most 2.0 times).
// Each program runs several times as its own process, with the same environment;
// medians are compared.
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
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
    std::vector<double> clientMs, bareMs, clientRss, bareRss;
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
        clientMs.push_back(c->firstFrameMs);
        bareMs.push_back(b->firstFrameMs);
        clientRss.push_back(c->rssKiB);
        bareRss.push_back(b->rssKiB);
    }
    printBenchLine("app_first_frame", median(clientMs), "ms", median(bareMs), "ms", "<=1.5");
    printBenchLine("app_memory_home", median(clientRss) / 1024.0, "MiB", median(bareRss) / 1024.0, "MiB", "<=2.0");
    return 0;
}
