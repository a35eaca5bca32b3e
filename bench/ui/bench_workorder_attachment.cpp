// The peak resident memory of the client while the work-order editor picks a 200 MiB
// attachment and creates a work order with it on the simulated platform, against a
// budget of three times the file's size. Each round is a fresh client process (its
// peak, VmHWM, is its own) talking to a fresh simulated platform process.
//
//   bench_workorder_attachment                 the driver: prints the bench line
//   bench_workorder_attachment --round URL TOKEN REFRESH FILE
//                                              one client: prints "peak-kib N"
#include "support/bench_report.h"
#include "support/event_loop.h"
#include "support/proc_status.h"

#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "platform/secret_store.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "ui/workorders/save_workorder_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The file dialog's answer: the given file.
QCoro::Task<std::optional<QString>> chosenFile(QString file)
{
    co_return file;
}

// Both modes use this size: the driver makes the file with it and derives the budget from it, and
// the round checks the picked attachment against it. It comes to 209,715,200 bytes.
constexpr qint64 kFileBytes = 200LL * 1024 * 1024;

// The client half of a round, run in the process that measureRound starts. Its exit code is the
// verdict (0 done, 1 failed, 2 bad arguments), and errors go to stderr so that stdout carries the
// result line for the driver to parse.
int runRound(int argc, char** argv)
{
    // The program name and "--round" take the first two places, so the four values sit in argv[2]
    // to argv[5].
    if (argc < 6) {
        std::fprintf(stderr, "usage: --round URL TOKEN REFRESH FILE\n");
        return 2;
    }
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QString token = QString::fromLocal8Bit(argv[3]);
    const QString refresh = QString::fromLocal8Bit(argv[4]);
    const QString file = QString::fromLocal8Bit(argv[5]);

    auto storage
        = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
    brenmor_client::HttpTimeouts timeouts;
    timeouts.total = std::chrono::minutes(5);
    brenmor_client::ThingsboardClient client([] {}, storage, {url, timeouts});
    runToEnd(client.setUserFromJwtToken(token, refresh));

    // Stands in for the dialog, so that chooseAttachment() gets the path with no one to click. The
    // path is captured by value and handed on by value, so the coroutine owns its copy.
    workorderFileChooser() = [file](QWidget*) { return chosenFile(file); };
    int saved = 0;
    auto* page = new SaveWorkorderPage(client, std::nullopt, std::nullopt, [&saved] { ++saved; });
    page->resize(800, 900);
    page->show();
    spinEventLoop(200);
    // VmHWM is a high-water mark that never falls by itself, so this is the peak of startup and
    // showing the page. It is printed for comparison; the driver reads only the final peak.
    const long before = procStatusKiB("VmHWM");

    runToEnd(page->chooseAttachment());
    // A missing or shorter attachment would give a low peak that looks like a good result, so the
    // round fails instead.
    if (!page->attachment() || page->attachment()->size != kFileBytes) {
        std::fprintf(stderr, "the attachment was not picked\n");
        return 1;
    }
    page->titleBox()->setText(QStringLiteral("Inspection video"));
    page->descriptionBox()->setPlainText(QStringLiteral("The whole dam wall, 200 MiB"));
    QElapsedTimer sending;
    sending.start();
    runToEnd(page->submit());
    if (saved != 1) {
        std::fprintf(stderr, "the work order was not created\n");
        return 1;
    }
    // measureRound finds the figure by the word "peak-kib" and takes the word after it, so the two
    // must stay together.
    std::printf("peak-kib %ld before-kib %ld send-ms %lld\n", procStatusKiB("VmHWM"), before,
        static_cast<long long>(sending.elapsed()));
    std::fflush(stdout);
    delete page;
    return 0;
}

struct Sim {
    QProcess process;
    QString url;
    QString token;
    QString refresh;
};

// Reads the simulator's output until the refresh token arrives or about 20 s pass. The loop ends
// on that token alone, so the address and the access token must be printed before it or arrive
// along with it.
bool startSim(Sim& sim)
{
    sim.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.process.start(QStringLiteral(WY_PLATFORM_SIM_EXE),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-tokens")});
    if (!sim.process.waitForStarted(10000)) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (sim.refresh.isEmpty() && waited.elapsed() < 20000) {
        // Lines already buffered are taken first, because waitForReadyRead waits for new data
        // only. The one-second wait lets the loop look at its deadline again.
        if (!sim.process.canReadLine() && !sim.process.waitForReadyRead(1000)) {
            continue;
        }
        while (sim.process.canReadLine()) {
            const QString line = QString::fromUtf8(sim.process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("platform-sim listening on "))) {
                sim.url = line.mid(int(qstrlen("platform-sim listening on ")));
            } else if (line.startsWith(QLatin1String("token "))) {
                // The offsets are the prefix lengths with their trailing space: 6 for "token ", 13
                // for "refreshToken ".
                sim.token = line.mid(6);
            } else if (line.startsWith(QLatin1String("refreshToken "))) {
                sim.refresh = line.mid(13);
            }
        }
    }
    return !sim.url.isEmpty() && !sim.token.isEmpty() && !sim.refresh.isEmpty();
}

// Runs one simulator and one client, and returns the client's peak in MiB, or nullopt when either
// fails or the output holds no peak.
std::optional<double> measureRound(const QString& file)
{
    Sim sim;
    if (!startSim(sim)) {
        std::fprintf(stderr, "workorder_attachment: the simulated platform did not start\n");
        return std::nullopt;
    }
    QProcess round;
    round.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    round.start(
        QCoreApplication::applicationFilePath(), {QStringLiteral("--round"), sim.url, sim.token, sim.refresh, file});
    const bool ended = round.waitForFinished(5 * 60 * 1000);
    const QString out = QString::fromUtf8(round.readAllStandardOutput());
    // The simulator is stopped before the result is judged, so the failure returns below need no
    // cleanup of their own.
    sim.process.kill();
    sim.process.waitForFinished(10000);
    if (!ended || round.exitCode() != 0) {
        std::fprintf(stderr, "workorder_attachment: a round failed: %s\n", qPrintable(out));
        return std::nullopt;
    }
    const QStringList words = out.simplified().split(QLatin1Char(' '));
    const qsizetype at = words.indexOf(QStringLiteral("peak-kib"));
    if (at < 0 || at + 1 >= words.size()) {
        std::fprintf(stderr, "workorder_attachment: no peak in %s\n", qPrintable(out));
        return std::nullopt;
    }
    std::printf("workorder_attachment: %s\n", qPrintable(out.trimmed()));
    // For example, "peak-kib 460800" gives 450.0 MiB.
    return words[at + 1].toDouble() / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    // Handled before the driver's QCoreApplication exists, because runRound makes a QApplication
    // and a process may hold only one application object.
    if (argc > 1 && qstrcmp(argv[1], "--round") == 0) {
        return runRound(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return runBenchmarkMain("workorder_attachment_peak_memory", [] {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "workorder_attachment: no temporary folder\n");
            return 1;
        }
        // A sparse file: it takes no disk, and reads like any other of its size.
        const QString file = dir.filePath(QStringLiteral("inspection.mp4"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kFileBytes)) {
            std::fprintf(stderr, "workorder_attachment: cannot make the file\n");
            return 1;
        }
        f.close();
        std::vector<double> peaks;
        for (int round = 0; round < kMinRounds; ++round) {
            const std::optional<double> peak = measureRound(file);
            // One failed round ends the run without a bench line, so a result never rests on fewer
            // rounds than kMinRounds.
            if (!peak) {
                return 1;
            }
            peaks.push_back(*peak);
        }
        // The budget works out at 600 MiB, in the same unit as the peaks; a peak of 450 MiB would
        // be 0.75 of it.
        printBudgetLine("workorder_attachment_peak_memory", peaks, "MiB", 3.0 * kFileBytes / (1024.0 * 1024.0), "<1.0");
        return 0;
    });
}
