// The start driver's timing rules, the first page, and the start repository.
#include "app/engine/engine_starter.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/login/login_state.h"
#include "app/pages/start_pages.h"
#include "app/router/router.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "app/startup/console.h"
#include "app/startup/fx_application.h"
#include "app/startup/start_driver.h"
#include "app/startup/start_repository.h"
#include "core/log.h"
#include "support/coro_test.h"
#include "support/fake_connectivity_watcher.h"

#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Time moves only when the repository or the driver says so.
class FakeClock : public StartClock {
public:
    // runStart subtracts this same 10'000 from later readings, so the two literals must change
    // together. As the start is not zero, a raw clock reading passed off as a duration would fail
    // the checks.
    qint64 now = 10'000;
    QList<qint64> sleeps;
    qint64 nowMs() override { return now; }
    // Finishes without suspending: the wait is simply added to now, so a 600 ms start takes no
    // real time and the times compared below are exact.
    QCoro::Task<void> sleepMs(qint64 ms) override
    {
        sleeps.append(ms);
        now += ms;
        co_return;
    }
};

// at is measured by the test when the signal arrives, while cost is the figure the driver put into
// the state. Keeping both tells a late signal from a wrong figure.
struct Published {
    StartState::Kind kind;
    qint64 at;
    qint64 cost;
};

QList<Published> runStart(qint64 repositoryMs, bool fail = false)
{
    // Shared, because the loader lambda and the driver must both see the same time.
    auto clock = std::make_shared<FakeClock>();
    StartDriver driver(
        [clock, repositoryMs, fail]() -> QCoro::Task<AppConfig> {
            // The repository's work is modelled by moving the clock, before the throw too, so the
            // driver finds that much time gone whether the loader returns or fails.
            clock->now += repositoryMs;
            if (fail) {
                throw std::runtime_error("preference store broken");
            }
            co_return AppConfig {};
        },
        clock);
    QList<Published> out;
    // Connected before run(), since starting is published at 0 ms and would otherwise be missed.
    QObject::connect(&driver, &StartDriver::stateChanged, [&](const StartState& s) {
        out.append({s.kind, clock->now - 10'000, s.costMs});
    });
    runTask(driver.run());
    runTask(driver.run()); // runs once only
    return out;
}

// Captures console lines while it lives.
struct Console {
    QStringList lines;
    Console()
    {
        // The sink holds this, so a Console must not be copied or moved while it is installed.
        setConsoleSink([this](const QString& l) { lines.append(l); });
    }
    // Without this reset the sink would keep a dangling pointer into later tests. It clears the
    // sink rather than restoring an earlier one, so two Consoles must not overlap.
    ~Console() { setConsoleSink({}); }
};

} // namespace

TEST(StartDriverTest, successAtSixHundredOrFiftyAfterLoaded)
{
    using K = StartState::Kind;
    // A repository that finishes before 600 ms is padded up to 600; from 600 on, a fixed 50 ms is
    // added. So 599 waits 1 ms and ends at 600, while 600 waits 50 and ends at 650. The rule is
    // not the larger of 600 and loaded plus 50, which would give 649 for 599.
    const struct {
        qint64 repositoryMs;
        qint64 successAt;
    } cases[] = {{0, 600}, {120, 600}, {599, 600}, {600, 650}, {700, 750}, {2500, 2550}};
    for (const auto& c : cases) {
        const QList<Published> states = runStart(c.repositoryMs);
        // Asserted, not just expected, because the checks below index the list. The count covers
        // both run() calls in runStart, so a second run that published anything would show here.
        ASSERT_EQ(states.size(), 3) << c.repositoryMs;
        EXPECT_EQ(states[0].kind, K::starting);
        EXPECT_EQ(states[0].at, 0);
        EXPECT_EQ(states[1].kind, K::loaded);
        EXPECT_EQ(states[1].at, c.repositoryMs) << "loaded as soon as the repository finished";
        EXPECT_EQ(states[1].cost, c.repositoryMs);
        EXPECT_EQ(states[2].kind, K::success);
        EXPECT_EQ(states[2].at, c.successAt) << c.repositoryMs;
    }
}

TEST(StartDriverTest, aFailedStartPublishesOnlyFailed)
{
    const QList<Published> states = runStart(30, true);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0].kind, StartState::Kind::starting);
    EXPECT_EQ(states[1].kind, StartState::Kind::failed);
}

TEST(FirstRouteTest, theStoredDigestsDecide)
{
    const QString tos = QStringLiteral("# Terms\nv1");
    const QString pp = QStringLiteral("# Policy\nv1");
    const QString tosDigest = sha256Hex(tos);
    const QString ppDigest = sha256Hex(pp);
    // SHA-256 gives 32 bytes, hence 64 hex digits.
    EXPECT_EQ(tosDigest.size(), 64);
    EXPECT_EQ(tosDigest, tosDigest.toLower());
    // Home needs both stored digests to match the current texts. One missing digest, or a single
    // added full stop in the terms, leads back to the agreement.
    EXPECT_EQ(firstRouteAfterStart(tosDigest, ppDigest, tos, pp), QStringLiteral("/wy_home"));
    EXPECT_EQ(firstRouteAfterStart(tosDigest, std::nullopt, tos, pp), QStringLiteral("/user_agreement"));
    EXPECT_EQ(firstRouteAfterStart(tosDigest, ppDigest, tos + u'.', pp), QStringLiteral("/user_agreement"))
        << "a changed text asks again";
    EXPECT_EQ(firstRouteAfterStart(std::nullopt, std::nullopt, tos, pp), QStringLiteral("/user_agreement"));
    // A fixed digest is needed here, because the stored digests above come from sha256Hex itself
    // and would agree with any other hash of the same form.
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

namespace {

// Members are built in this order and destroyed in reverse. Later ones hold pointers to earlier
// ones or lambdas over this, so keep the order and do not copy or move a fixture.
struct AppFixture {
    // Borrowed: the unique_ptr made by the factory below owns the store. It is null until that
    // factory runs, so tests call initSp() before they use it.
    MemoryPreferenceStore* store = nullptr;
    SpStorage storage {[this] {
                           auto s = std::make_unique<MemoryPreferenceStore>();
                           store = s.get();
                           return s;
                       },
        [] { return QLocale(QStringLiteral("en_GB")); }};
    ManualConnectivityWatcher connectivity;
    ManualLoginState login;
    AppConfigBloc bloc {[this](const AppConfigPo& po) { return storage.appConfigCao().write(po); }, &connectivity};
    Router router {Router::Guards {[this] { return login.authenticated(); }, [] { return false; }}};
    MissingEngineStarter engine;
    // Looked up at the time of each read, so a test can remove an entry to make later reads fail.
    QMap<QString, QString> assets {
        {QStringLiteral("tos.md"), QStringLiteral("terms")}, {QStringLiteral("pp.md"), QStringLiteral("policy")}};
    FxApplication fx {FxApplication::Deps {&bloc, &router, &storage, &engine,
        [this](const QString& path) {
            // QMap::value() gives an empty string for an unknown key, so without this check a
            // missing asset would look like an empty text.
            if (!assets.contains(path)) {
                throw AssetError("missing " + path.toStdString());
            }
            return assets.value(path);
        },
        {}}};

    AppConfig start()
    {
        // A new repository over the same storage and login makes a second call act like another
        // start on the same device. runTask() finishes the coroutine before repo goes out of
        // scope.
        QuenloStartRepo repo(QuenloStartRepo::Deps {&storage, &login, &connectivity});
        return runTask(repo.initApp());
    }
};

} // namespace

TEST(StartRepositoryTest, settingsConnectivityAndTheLoginRestore)
{
    AppFixture f;
    Console console;
    // A failed login restore must not stop the start: it ends as a console line and the config
    // still comes back.
    f.login.restoreError = QStringLiteral("no keychain");
    // Of these two kinds wifi reaches the config; the empty list further down becomes none.
    f.connectivity.kinds = {ConnectionKind::wifi, ConnectionKind::ethernet};
    const AppConfig config = f.start();
    // The fixture's system locale is en_GB, so the region need not match for en_US to be chosen.
    EXPECT_EQ(config.language, Language::en_US) << "nothing stored: the system's language";
    EXPECT_EQ(config.netConnect, ConnectionKind::wifi);
    EXPECT_EQ(f.login.initializeCalls, 1);
    EXPECT_TRUE(console.lines.contains(QStringLiteral("TbClientService 初始化失败: no keychain")));

    f.connectivity.kinds = {};
    EXPECT_EQ(f.start().netConnect, ConnectionKind::none);
}

TEST(StartRepositoryTest, unreadableStoredSettingsFallBackToTheDefaults)
{
    // In turn: text that is not JSON, valid JSON with an index that is not accepted, and an index
    // given as a string instead of a number.
    const char* broken[] = {"{not json", "{\"fontFamilyIndex\":6}", "{\"languageIndex\":\"2\"}"};
    for (const char* text : broken) {
        AppFixture f;
        f.storage.initSp();
        f.store->setString(QStringLiteral("app-config"), QString::fromLatin1(text));
        // The log history outlives a loop pass, so it is cleared to make sure the error found
        // below belongs to this start.
        AppLog::clearLogs();
        // Declared outside the macro, which puts its statement in a block of its own.
        AppConfig config;
        EXPECT_NO_THROW(config = f.start()) << text;
        EXPECT_EQ(config.fontFamily, QStringLiteral("ComicNeue"));
        EXPECT_EQ(config.language, Language::en_US);
        EXPECT_EQ(f.store->getString(QStringLiteral("app-config")), QString::fromLatin1(text))
            << "the stored text stays until the next change";
        bool logged = false;
        for (const LogMessage& m : AppLog::historyLogs()) {
            logged = logged || (m.level == LogLevel::error && m.message.startsWith(QStringLiteral("读取应用设置失败")));
        }
        EXPECT_TRUE(logged) << text;
    }
}

TEST(FxApplicationTest, loadedReplacesTheSettingsWithoutStoringThem)
{
    AppFixture f;
    Console console;
    f.storage.initSp();
    AppConfig config = AppConfig::fromPo(AppConfigPo {});
    config.language = Language::ru_RU;
    f.fx.onLoaded(123, config);
    EXPECT_EQ(f.bloc.state(), config);
    // The loaded config may be the fallback for unreadable settings, and storing it here would
    // overwrite the text that the repository keeps.
    EXPECT_EQ(f.store->writeCount, 0);
    EXPECT_EQ(console.lines, QStringList {QStringLiteral("App启动耗时:123 ms")});
}

TEST(FxApplicationTest, successGoesToTheAgreementOrTheDeviceList)
{
    AppFixture f;
    Console console;
    f.storage.initSp();
    f.fx.onStartSuccess(AppConfig {});
    EXPECT_EQ(f.router.location(), QStringLiteral("/user_agreement"));
    EXPECT_TRUE(console.lines.contains(QStringLiteral("the measurement engine library could not be opened")))
        << "the engine's failure is reported and the start goes on";

    // These are the digests of the fixture's own asset texts, so the next success finds both
    // matching.
    f.store->setString(QStringLiteral("tos"), sha256Hex(QStringLiteral("terms")));
    f.store->setString(QStringLiteral("pp"), sha256Hex(QStringLiteral("policy")));
    f.fx.onStartSuccess(AppConfig {});
    EXPECT_EQ(f.router.location(), QStringLiteral("/wy_home"));

    // Unreadable assets: the failure texts' digests never match.
    f.assets.remove(QStringLiteral("pp.md"));
    // Both stored digests are still in place; one unreadable asset is enough to ask again.
    f.fx.onStartSuccess(AppConfig {});
    EXPECT_EQ(f.router.location(), QStringLiteral("/user_agreement"));
}

TEST(FxApplicationTest, aFailedStartShowsTheErrorPage)
{
    AppFixture f;
    StartState failed;
    failed.kind = StartState::Kind::failed;
    failed.errorText = QStringLiteral("boom");
    f.fx.onFailed(failed);
    EXPECT_EQ(f.router.location(), QStringLiteral("/start_error"));
    EXPECT_EQ(f.router.current().extra.toString(), QStringLiteral("boom"));
}

TEST(AgreementTest, agreeingStoresTheDigestsTheNextStartComputes)
{
    MemoryPreferenceStore store;
    QStringList navigations;
    std::optional<int> exitCode;
    AgreementModel::Deps deps;
    deps.readAsset = [](const QString& path) { return path == u"tos.md" ? QStringLiteral("T") : QStringLiteral("P"); };
    deps.store = &store;
    deps.navigate = [&](const QString& l) { navigations.append(l); };
    deps.exitProcess = [&](int code) { exitCode = code; };

    AgreementModel model(deps);
    // Must come before agree(): the digests stored there are those of the texts read here, T and
    // P.
    model.load();
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.agree([] { return true; }));
    EXPECT_EQ(navigations, QStringList {QStringLiteral("/wy_home")});
    // Feeds what agree() stored into the function that picks the first route, so a digest format
    // changed on one side only fails here.
    EXPECT_EQ(firstRouteAfterStart(store.getString(QStringLiteral("tos")), store.getString(QStringLiteral("pp")),
                  QStringLiteral("T"), QStringLiteral("P")),
        QStringLiteral("/wy_home"));

    // Left before the writes finished: stored, but no navigation.
    navigations.clear();
    // The callback says whether the page is still there. The result reports the storing, not the
    // navigation, so it is true here although nothing navigates.
    EXPECT_TRUE(model.agree([] { return false; }));
    EXPECT_TRUE(navigations.isEmpty());

    // A failed write stays on the page.
    store.failWrites = true;
    EXPECT_FALSE(model.agree([] { return true; }));
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_FALSE(exitCode);
}

TEST(AgreementTest, disagreeingExitsWithZeroAndStoresNothing)
{
    MemoryPreferenceStore store;
    std::optional<int> exitCode;
    Console console;
    AgreementModel::Deps deps;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    deps.readAsset = [](const QString&) -> QString { throw AssetError("gone"); };
    deps.store = &store;
    deps.exitProcess = [&](int code) { exitCode = code; };
    AgreementModel model(deps);
    model.load();
    EXPECT_TRUE(model.termsText().isEmpty());
    // Both reads would throw, yet one line is expected for the whole load.
    EXPECT_EQ(console.lines, QStringList {QStringLiteral("Failed to load agreement content: gone")});
    model.disagree();
    // An empty optional does not equal 0, so this also proves that the exit was requested.
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(store.keys().isEmpty());
}
