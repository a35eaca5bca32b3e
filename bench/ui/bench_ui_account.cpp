// Two measures of the account area, offscreen:
//
// ui_log_viewer_stall: the log viewer open with 1,024 entries while 200 new lines a
// second arrive and the user types a search, a character every 120 ms. A 1 ms precise
// timer on the UI thread measures the gaps between its ticks; the longest gap, less the
// timer's own millisecond, is the stall (the page's construction counts too). Each round
// is a run of 6 s. Goal: under 50 ms (the line's reference is that budget).
//
// ui_sso_page_memory: the resident memory of the process after the sign-in page (with
// its browser showing the simulated identity provider's page) was opened and closed,
// less the resident memory before it first opened. Each round opens and closes it once
// more, so later rounds also show that further openings add nothing. Goal: within 30 MB
// (the reference). The info lines split it into private memory and pages of the browser
// library read from disk.
#include "support/bench_report.h"
#include "support/event_loop.h"

#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "ui/account/app_log_page.h"
#include "ui/account/login_page.h"
#include "ui/account/sso_browser_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kRunMs = 6000;
constexpr double kBudgetMs = 50.0;
constexpr double kMemoryBudgetMb = 30.0;

template <typename Condition> bool spinUntil(Condition condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        spinEventLoop(10);
    }
    return true;
}

double logViewerRun(int run)
{
    clearLogs();
    for (int i = 0; i < 1024; ++i) {
        const QString detail = i % 7 == 0 ? QStringLiteral(" with a longer explanation of what happened, as platform "
                                                           "errors give it, so that the card wraps to a second line")
                                          : QString();
        debugLog(QStringLiteral("target %1 displacement %2 mm").arg(i % 12).arg(i * 0.01, 0, 'f', 2) + detail);
    }
    spinEventLoop(50);

    StallWatch watch;
    watch.start();
    // The page's constructor runs outside the event loop; its own time counts as a stall.
    QElapsedTimer created;
    created.start();
    auto page = std::make_unique<AppLogPage>();
    page->resize(1280, 900);
    page->show();
    watch.add(static_cast<double>(created.nsecsElapsed()) / 1e6);

    int line = 0;
    QTimer producer;
    producer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&producer, &QTimer::timeout, [&line, run] {
        ++line;
        debugLog(
            QStringLiteral("run %1 push frame %2 target 7 displacement 0.%3 mm").arg(run).arg(line).arg(line % 97));
    });
    producer.start(5); // 200 lines a second

    const QString typed = QStringLiteral("displacement target 7");
    int typedAt = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        typedAt = typedAt >= typed.size() ? 0 : typedAt + 1;
        page->searchField()->setText(typed.left(typedAt));
    });
    typist.start(120);

    spinEventLoop(kRunMs);
    typist.stop();
    producer.stop();
    watch.stop();
    const double longest = watch.longestMs();
    std::printf("ui_log_viewer: run %d: %d lines arrived, %d shown of %d, longest stall %.1f ms at %.0f ms\n", run,
        line, page->listModel()->rowCount(), page->entries().count(), longest, watch.longestAtMs());
    page.reset();
    spinEventLoop(50);
    return longest;
}

// A field of /proc/self/status in megabytes ("VmRSS", "RssAnon", "RssFile"); -1 when
// unknown.
double statusMb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

// Opens the sign-in page, waits for the provider's page in its browser, closes it.
bool openAndCloseSignIn(brenmor_client::TbClientService& login)
{
    auto* page = new LoginPage(login, {});
    page->resize(1280, 900);
    page->show();
    const bool shown = spinUntil(
        [page] {
            const auto* view = qobject_cast<QWebEngineView*>(page->webView());
            return view && view->url().path() == QLatin1String("/sso/authorize") && !view->page()->isLoading();
        },
        30000);
    delete page;
    spinEventLoop(3000); // the browser's deferred clean-up, and the page's return of freed heap

    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // as root the browser has no sandbox
    }
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    setSsoBrowserModulePath(QStringLiteral(WY_BROWSER_MODULE_PATH));

    std::vector<double> stalls;
    for (int run = 1; run <= kMinRounds; ++run) {
        stalls.push_back(logViewerRun(run));
    }
    std::sort(stalls.begin(), stalls.end());
    std::printf("ui_log_viewer: stalls %.1f..%.1f ms\n", stalls.front(), stalls.back());
    printBudgetLine("ui_log_viewer_stall", stalls, "ms", kBudgetMs, "<1.0");

    platformsim::PlatformSim sim;
    QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
    if (!fixture.open(QIODevice::ReadOnly) || (sim.loadFixture(parseJson(fixture.readAll())), !sim.listen())) {
        std::fprintf(stderr, "ui_sso_page_memory: the simulated platform did not start\n");
        return 1;
    }
    OutsideAddresses::setCurrent(sim.loopbackAddresses());
    auto storage
        = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
    brenmor_client::TbClientService login(storage, brenmor_client::TbClientServiceOptions {sim.baseUrl(), {}});

    spinEventLoop(500);
    const double before = statusMb("VmRSS");
    const double anonBefore = statusMb("RssAnon");
    if (before < 0) {
        std::fprintf(stderr, "ui_sso_page_memory: no resident memory in /proc/self/status\n");
        return 1;
    }
    // Each round opens and closes the page once more; its measure is what all openings so
    // far left behind.
    std::vector<double> left;
    for (int round = 1; round <= kMinRounds; ++round) {
        const bool shown = openAndCloseSignIn(login);
        const double after = statusMb("VmRSS");
        std::printf("ui_sso_page_memory: round %d: resident %.1f MB before the first opening, %.1f MB after the page "
                    "closed (private memory %.1f -> %.1f MB, file pages %.1f MB: the rest is the browser library's "
                    "code read from disk)\n",
            round, before, after, anonBefore, statusMb("RssAnon"), statusMb("RssFile"));
        if (!shown) {
            std::fprintf(stderr, "ui_sso_page_memory: the sign-in page did not show the provider's page\n");
            return 1;
        }
        left.push_back(after - before);
    }
    printBudgetLine("ui_sso_page_memory", left, "MB", kMemoryBudgetMb, "<1.0");
    return 0;
}
