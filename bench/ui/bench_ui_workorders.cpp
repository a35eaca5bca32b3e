// The work-order list paged through 10,000 work orders, offscreen: the longest stall of
// the UI thread's event loop while the list asks for page after page of 20 (as the
// operator scrolling to its end makes it do) until the last one, each reply read and
// its cards added to the list.
//
// The simulated platform runs as a process of its own on loopback with 10,000 generated
// work orders of every status and type (each with its people and eleven events), so
// that only the client's work runs on the UI thread. A 1 ms precise timer on the UI
// thread measures the gaps between its ticks; the longest gap, less the timer's own
// millisecond, is the stall. The page is made anew for each of several rounds. Goal:
// under 50 ms (the line's reference is that budget).
#include "support/bench_report.h"
#include "support/event_loop.h"

#include "app/l10n/app_localizer.h"
#include "core/outside_addresses.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "ui/workorders/workorder_list_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWorkorders = 10000;
constexpr double kBudgetMs = 50.0;
int g_round = 0;

// One round: the page is made, switched to every status, and paged to its end; returns
// the longest stall.
double watchRound(const WorkorderEnvPtr& env)
{
    StallWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    auto page = std::make_unique<WorkorderListPage>(env);
    page->resize(900, 700);
    page->show();
    watch.add(static_cast<double>(clock.nsecsElapsed()) / 1e6); // the constructor runs outside the loop
    while (page->list().loading()) {
        spinEventLoop(1);
    }
    page->chooseStatus(QString());
    int pages = 0;
    while (page->list().loading() || page->list().hasNext()) {
        if (!page->list().loading()) {
            page->loadMore();
            ++pages;
        }
        spinEventLoop(1);
        if (page->list().error()) {
            std::fprintf(stderr, "ui_workorder_list: a page failed: %s\n", qPrintable(*page->list().error()));
            break;
        }
    }
    spinEventLoop(50);
    watch.stop();
    std::printf("ui_workorder_list: round %d: %zu work orders in %d further pages after %.1f s; longest stall "
                "%.1f ms at %.0f ms\n",
        ++g_round, page->list().items().size(), pages, static_cast<double>(clock.elapsed()) / 1000.0, watch.longestMs(),
        watch.longestAtMs());
    std::fflush(stdout);
    page.reset();
    spinEventLoop(100);
    return watch.longestMs();
}

int runBench(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);

    QProcess platform;
    platform.setProgram(QStringLiteral(WY_PLATFORM_SIM_EXE));
    platform.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--workorders"),
        QString::number(kWorkorders), QStringLiteral("--print-tokens")});
    platform.start();
    if (!platform.waitForStarted(5000)) {
        std::fprintf(stderr, "the simulated platform did not start\n");
        return 2;
    }
    QString baseUrl;
    QString token;
    QString refreshToken;
    while (refreshToken.isEmpty() && platform.waitForReadyRead(30000)) {
        while (platform.canReadLine()) {
            const QString line = QString::fromUtf8(platform.readLine()).trimmed();
            if (line.startsWith(QLatin1String("platform-sim listening on "))) {
                baseUrl = line.section(QLatin1Char(' '), 3, 3);
            } else if (line.startsWith(QLatin1String("token "))) {
                token = line.section(QLatin1Char(' '), 1, 1);
            } else if (line.startsWith(QLatin1String("refreshToken "))) {
                refreshToken = line.section(QLatin1Char(' '), 1, 1);
            }
        }
    }
    if (baseUrl.isEmpty() || token.isEmpty() || refreshToken.isEmpty()) {
        std::fprintf(stderr, "the simulated platform did not say where it listens\n");
        return 2;
    }
    OutsideAddresses addresses;
    addresses.deviceGatewayHost = QStringLiteral("127.0.0.1");
    addresses.dnsSdGroup = QStringLiteral("127.0.0.1");
    addresses.platformBaseUrl = baseUrl;
    addresses.updateHost = QStringLiteral("http://127.0.0.1:9");
    OutsideAddresses::setCurrent(addresses);

    auto storage
        = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
    brenmor_client::TbClientService login(storage, brenmor_client::TbClientServiceOptions {baseUrl, {}});
    auto signIn = [](brenmor_client::TbClientService* login, QString token, QString refresh) -> QCoro::Task<> {
        QCoro::Task<std::optional<brenmor_client::AuthUser>> installing = login->loginFromToken(token, refresh);
        co_await std::move(installing);
    };
    runToEnd(signIn(&login, token, refreshToken));
    if (!login.authenticated()) {
        std::fprintf(stderr, "the sign-in on the simulated platform failed\n");
        return 2;
    }
    auto context = std::make_shared<PageContext>();
    context->login = &login;
    context->push = [](QWidget* page) { delete page; };
    context->back = [] {};
    auto env = std::make_shared<WorkorderEnv>();
    env->context = context;

    std::vector<double> stalls;
    for (int round = 0; round < kMinRounds; ++round) {
        stalls.push_back(watchRound(env));
    }
    printBudgetLine("ui_workorder_list_stall", stalls, "ms", kBudgetMs, "<1.0");

    platform.terminate();
    platform.waitForFinished(5000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarkMain("bench_ui_workorders", [&] { return runBench(argc, argv); });
}
