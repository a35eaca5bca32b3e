// The update check and the installer download, against a simulated update host.
#include "app/l10n/app_localizer.h"
#include "app/update/file_downloader.h"
#include "app/update/installer_launcher.h"
#include "app/update/update_dialog_model.h"
#include "app/update/update_manager.h"
#include "app/update/version_infos.h"
#include "core/log.h"
#include "support/coro_test.h"
#include "support/temp_app_dirs.h"
#include "update_host_sim.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWidget>

using testsupport::runTask;

namespace {

const QByteArray kGoodVersionFile = R"({
  "windows": {"latestVersionCode": 7, "latestVersionName": "1.2.0", "minimumRequiredVersionCode": 1,
              "latestUrl": "https://127.0.0.1/installer.exe", "releaseNotes": "Faster sync"},
  "android": {"latestVersionCode": 3},
  "macos": {}
})";

QSslConfiguration trustingTestCa()
{
    // Works on a copy of the default configuration, so the test CA is trusted only where this
    // result is passed in.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificate(UpdateHostSim::testCa());
    return ssl;
}

// The build stays a string, so a test can hand the manager one that is not a number, such as "5a".
AppVersionReader buildNumber(const QString& build)
{
    return [build]() -> QCoro::Task<AppVersionInfo> { co_return AppVersionInfo {QStringLiteral("1.0.0"), build}; };
}

bool logged(const QString& prefix)
{
    // Searches the whole history, so a test that must not match an earlier entry clears the log
    // first.
    for (const LogMessage& m : AppLog::historyLogs()) {
        if (m.message.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

// The manager's callbacks capture this fixture and use host and shown. Both are declared before
// manager, so they exist before it and outlive it.
struct CheckFixture {
    UpdateHostSim host;
    std::optional<VersionInfo> shown;
    UpdateManager manager;

    // Build 5 is older than version 7 in kGoodVersionFile, so the defaults lead to an offer. With
    // trust false the test CA is left out and the host's certificate is not accepted.
    explicit CheckFixture(const QString& build = QStringLiteral("5"), bool trust = true)
        : manager(UpdateManager::Deps {[this] { return host.origin(); }, buildNumber(build),
            trust ? trustingTestCa() : QSslConfiguration::defaultConfiguration(),
            [this](QWidget*, const VersionInfo& info) { shown = info; }, UpdateSettings {}})
    {
    }

    bool check()
    {
        // The context widget must live until the check ends, because a check whose page is gone
        // shows nothing.
        QWidget context;
        return runTask(manager.checkForUpdate(&context));
    }
};

class RecordingVerifier : public SignatureVerifier {
public:
    // Refuses unless a test sets it, so a start has to be allowed explicitly.
    bool valid = false;
    QString publisherAsked;
    bool verify(const QString&, const QString& publisher) override
    {
        publisherAsked = publisher;
        return valid;
    }
};

class RecordingStarter : public ProcessStarter {
public:
    QStringList started;
    // Returns a set value, so the caller sees a successful start although no process runs.
    std::optional<qint64> startDetached(const QString& path) override
    {
        started.append(path);
        return 4242;
    }
};

// A dialog model over the simulated host, with a clock the test moves.
struct DownloadFixture {
    testsupport::TempAppDirs dirs;
    UpdateHostSim host;
    // The first argument is the size cap in bytes; the largest payload in these tests, 300 KiB,
    // stays below it.
    NetworkFileDownloader downloader {1024 * 1024, 5000, trustingTestCa()};
    RecordingVerifier verifier;
    RecordingStarter starter;
    std::optional<int> exitCode;
    qint64 now = 1'000'000;
    QStringList messages;
    // Created in the constructor body, since its VersionInfo needs the host's port. Declared last,
    // it is destroyed first, before the downloader, verifier and starter it points to.
    std::unique_ptr<UpdateDialogModel> model;

    explicit DownloadFixture(const QString& path, const UpdateHostSim::Response& response)
    {
        // The tests compare English message texts, so the language is fixed here.
        AppLocalizer::instance().setLanguage(Language::en_US);
        host.setRoute(path, response);
        VersionInfo info;
        info.latestVersionCode = 7;
        // The slashes and dots try to lead out of the installer folder; installerPath() expects
        // them flattened to "1.2.0_.._x".
        info.latestVersionName = QStringLiteral("1.2.0/../x");
        info.latestUrl = host.origin() + path;
        UpdateDialogModel::Deps deps;
        deps.downloader = &downloader;
        deps.verifier = &verifier;
        deps.starter = &starter;
        deps.publisher = QStringLiteral("Test Publisher");
        deps.installerDir = [this] { return dirs.appSupport(); };
        deps.openUrl = [](const QUrl&) { return false; };
        deps.exitProcess = [this](int code) { exitCode = code; };
        deps.nowMs = [this] { return now; };
        model = std::make_unique<UpdateDialogModel>(info, deps);
        QObject::connect(model.get(), &UpdateDialogModel::message, [this](const QString& m) { messages.append(m); });
    }

    QString installerPath() const { return dirs.appSupport() + QStringLiteral("/QDX-Setup-v1.2.0_.._x.exe"); }
};

QByteArray payload(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) {
        // The cast keeps the low 8 bits, giving 7, 38, 69 and so on. As 31 is odd, all 256 byte
        // values occur before the pattern repeats, so shifted or reordered data shows up in a
        // comparison.
        b[i] = static_cast<char>(i * 31 + 7);
    }
    return b;
}

} // namespace

TEST(VersionFileTest, allThreeEntriesMustBeWellFormed)
{
    const VersionInfos good = VersionInfos::fromJson(parseJson(kGoodVersionFile));
    ASSERT_TRUE(good.windows);
    EXPECT_EQ(good.windows->latestVersionCode, 7);
    EXPECT_EQ(good.windows->releaseNotes, QStringLiteral("Faster sync"));
    // Each text breaks one rule: the root must be an object, an entry must be an object, and a
    // field must have its exact type, so 7.0 is not accepted as an integer. The android and macos
    // entries are checked as strictly as the windows one.
    const char* bad[] = {
        R"([])",
        R"({"windows": "1.2.0"})",
        R"({"windows": {"latestVersionCode": "7"}})",
        R"({"windows": {"latestVersionCode": 7.0}})",
        R"({"android": {"latestUrl": 5}})",
        R"({"macos": {"releaseNotes": ["a"]}})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(VersionInfos::fromJson(parseJson(QByteArray(text))), JsonReadError) << text;
    }
    // A missing entry is no error; it just stays empty.
    EXPECT_FALSE(VersionInfos::fromJson(parseJson(QByteArray("{}"))).windows);
}

TEST(VersionFileTest, aDialogOnlyForANewerInstallerWithAnAddress)
{
    const auto infos = [](const char* windows) {
        return VersionInfos::fromJson(parseJson(QByteArray("{\"windows\":") + windows + "}"));
    };
    // The installer must be strictly newer: against version 7, build 6 gets an offer while 7 and 8
    // do not. A missing address or version code also means no offer.
    EXPECT_TRUE(offersUpdate(6, infos(R"({"latestVersionCode":7,"latestUrl":"https://x/i.exe"})")));
    EXPECT_FALSE(offersUpdate(7, infos(R"({"latestVersionCode":7,"latestUrl":"https://x/i.exe"})")));
    EXPECT_FALSE(offersUpdate(8, infos(R"({"latestVersionCode":7,"latestUrl":"https://x/i.exe"})")));
    EXPECT_FALSE(offersUpdate(1, infos(R"({"latestVersionCode":7})")));
    EXPECT_FALSE(offersUpdate(1, infos(R"({"latestUrl":"https://x/i.exe"})")));
    EXPECT_FALSE(offersUpdate(1, VersionInfos {}));
}

TEST(VersionFileTest, sizesPercentagesAndFileNames)
{
    // The unit is chosen from the byte count before rounding: 1048575 is still below one megabyte,
    // so it is divided by 1024 and rounds to "1024.0KB".
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {1048575, "1024.0KB"},
        {1048576, "1.0MB"},
        {5 * 1048576 + 524288, "5.5MB"},
    };
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(formatByteSize(bytes), QString::fromLatin1(text)) << bytes;
    }
    // An unknown total of 0 gives 0 percent instead of a division by zero.
    EXPECT_EQ(downloadPercentage(50, 0), 0);
    // 99.9 percent is rounded down, so 100 appears only when every byte is there.
    EXPECT_EQ(downloadPercentage(999, 1000), 99);
    EXPECT_EQ(downloadPercentage(1000, 1000), 100);
    EXPECT_EQ(installerFileName(QStringLiteral("2.0.1-beta_3")), QStringLiteral("QDX-Setup-v2.0.1-beta_3.exe"));
    // Slashes, backslash and colon each become an underscore, while dots stay. Without a separator
    // the dots cannot climb to another folder.
    EXPECT_EQ(installerFileName(QStringLiteral("../../evil\\x:y")), QStringLiteral("QDX-Setup-v.._.._evil_x_y.exe"));
    EXPECT_EQ(installerFileName(std::nullopt), QStringLiteral("QDX-Setup-v.exe"));
}

TEST(UpdateCheckTest, aNewerVersionShowsTheDialog)
{
    CheckFixture f;
    f.host.setJson(QStringLiteral("/version.json"), kGoodVersionFile);
    EXPECT_TRUE(f.check());
    ASSERT_TRUE(f.shown);
    EXPECT_EQ(f.shown->latestVersionName, QStringLiteral("1.2.0"));
}

TEST(UpdateCheckTest, failuresAreLoggedAndShowNothing)
{
    const struct {
        const char* name;
        QByteArray body;
        const char* build;
    } cases[] = {
        {"malformed", "{\"windows\": {\"latestVersionCode\": \"seven\"}}", "5"},
        {"not json", "<html>", "5"},
        {"not an object", "[1]", "5"},
        {"bad build number", kGoodVersionFile, "5a"},
    };
    for (const auto& c : cases) {
        // Every case expects the same log prefix, so an entry left by the previous case would hide
        // a missing one.
        AppLog::clearLogs();
        CheckFixture f(QString::fromLatin1(c.build));
        f.host.setJson(QStringLiteral("/version.json"), c.body);
        EXPECT_FALSE(f.check()) << c.name;
        EXPECT_FALSE(f.shown) << c.name;
        EXPECT_TRUE(logged(QStringLiteral("检查更新失败: "))) << c.name;
    }
}

TEST(UpdateCheckTest, hostileVersionFilesFailWithTheirTextWithinTheDeadline)
{
    // 200,000 bytes, well below the 1 MB limit, so it is the nesting limit that has to stop this
    // reply.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // The text is only the beginning of the expected log entry. The drip case sends one byte per
    // second, so data keeps arriving and only a limit on the whole request can end it. The
    // unannounced oversize case has no Content-Length, so its size shows only as the body comes
    // in. The last two cases both break after 10 bytes, with and without an announced length.
    const struct {
        const char* name;
        UpdateHostSim::Response response;
        const char* text;
    } cases[] = {
        {"deep", {200, deep, "application/json"}, "JSON read failed at <text>: nested deeper than 256 levels"},
        {"oversize", {200, QByteArray(2 * 1024 * 1024, ' '), "application/json"},
            "The reply from the update host is larger than 1 MB"},
        {"drip", {200, kGoodVersionFile, "application/json", true, -1, 1, 1000},
            "No complete reply from the update host within 1500 ms"},
        {"unannounced oversize", {200, QByteArray(2 * 1024 * 1024, ' '), "application/json", false},
            "The reply from the update host is larger than 1 MB"},
        {"truncated", {200, kGoodVersionFile, "application/json", true, 10}, "The reply from the update host"},
        {"aborted without length", {200, kGoodVersionFile, "application/json", false, 10},
            "The reply from the update host was cut off"},
    };
    for (const auto& c : cases) {
        AppLog::clearLogs();
        UpdateHostSim host;
        host.setRoute(QStringLiteral("/version.json"), c.response);
        UpdateSettings settings;
        // Short, so that the drip case ends soon; the 4500 ms bound below leaves room for a slow
        // machine.
        settings.requestTimeoutMs = 1500;
        UpdateManager manager(UpdateManager::Deps {[&host] { return host.origin(); }, buildNumber(QStringLiteral("5")),
            trustingTestCa(), [](QWidget*, const VersionInfo&) {}, settings});
        QWidget context;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(runTask(manager.checkForUpdate(&context))) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500)) << c.name;
        EXPECT_TRUE(logged(QStringLiteral("检查更新失败: ") + QString::fromUtf8(c.text))) << c.name;
    }
}

TEST(UpdateCheckTest, sameBuildOrUntrustedHostShowsNothing)
{
    CheckFixture same(QStringLiteral("7"));
    same.host.setJson(QStringLiteral("/version.json"), kGoodVersionFile);
    EXPECT_FALSE(same.check());
    // Shows that the host was asked and that the equal build number, not a failed request, kept
    // the dialog away.
    EXPECT_EQ(same.host.requestCount(QStringLiteral("/version.json")), 1);

    CheckFixture untrusted(QStringLiteral("5"), false);
    untrusted.host.setJson(QStringLiteral("/version.json"), kGoodVersionFile);
    AppLog::clearLogs();
    EXPECT_FALSE(untrusted.check());
    EXPECT_TRUE(logged(QStringLiteral("检查更新失败: ")));
}

TEST(UpdateCheckTest, onlyHttpsUpdateHostsAreAsked)
{
    CheckFixture f;
    f.host.setJson(QStringLiteral("/version.json"), kGoodVersionFile);
    // Only the scheme differs from a check that would succeed: same port, route, build and trust.
    UpdateManager plain(
        UpdateManager::Deps {[&f] { return f.host.origin().replace(QStringLiteral("https"), QStringLiteral("http")); },
            buildNumber(QStringLiteral("5")), trustingTestCa(),
            [&f](QWidget*, const VersionInfo& info) { f.shown = info; }, UpdateSettings {}});
    QWidget context;
    EXPECT_FALSE(runTask(plain.checkForUpdate(&context)));
    EXPECT_EQ(f.host.requestCount(QStringLiteral("/version.json")), 0);
}

TEST(UpdateCheckTest, checksOncePerProcessAndNotForAClosedPage)
{
    CheckFixture f;
    f.host.setJson(QStringLiteral("/version.json"), kGoodVersionFile);
    QWidget page;
    f.manager.checkOncePerProcess(&page);
    // Called before the event loop has run the first check, so the second call has to be dropped
    // while the first is still under way.
    f.manager.checkOncePerProcess(&page);
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.shown.has_value(); }));
    EXPECT_EQ(f.host.requestCount(QStringLiteral("/version.json")), 1);

    // Cleared so that the result of the first check cannot pass for one of the second.
    f.shown.reset();
    QPointer<QWidget> gone(new QWidget());
    auto task = f.manager.checkForUpdate(gone);
    // The page goes away after the check has been created and before it is run to its end; the
    // newer version must then not be offered.
    delete gone.data();
    EXPECT_FALSE(runTask(std::move(task)));
    EXPECT_FALSE(f.shown);
}

TEST(InstallerDownloadTest, aSignedInstallerIsStartedAndTheProcessEnds)
{
    UpdateHostSim::Response r;
    r.body = payload(300 * 1024);
    DownloadFixture f(QStringLiteral("/installer.exe"), r);
    f.verifier.valid = true;
    runTask(f.model->update());
    ASSERT_EQ(f.starter.started, QStringList {f.installerPath()}) << "the version name cannot leave the folder";
    EXPECT_EQ(f.verifier.publisherAsked, QStringLiteral("Test Publisher"));
    // exitCode is optional, so this also fails when the exit callback was never called.
    EXPECT_EQ(f.exitCode, 0);
    QFile file(f.installerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), r.body);
    EXPECT_EQ(f.messages.value(0), QStringLiteral("Download complete, launching installer..."));
    EXPECT_FALSE(f.model->downloading());
    EXPECT_EQ(f.model->total(), r.body.size());
    EXPECT_EQ(f.model->percentage(), 100);
}

TEST(InstallerDownloadTest, anUnverifiedInstallerIsNeverStarted)
{
    UpdateHostSim::Response r;
    r.body = payload(4096);
    DownloadFixture f(QStringLiteral("/installer.exe"), r);
    // The verifier keeps its default and refuses. The download still completes, so the launch
    // message comes first and the failure follows it.
    runTask(f.model->update());
    EXPECT_TRUE(f.starter.started.isEmpty());
    EXPECT_FALSE(f.exitCode);
    EXPECT_EQ(f.messages,
        (QStringList {QStringLiteral("Download complete, launching installer..."),
            QStringLiteral("Failed to launch installer")}));

    // The product's verifier, where the system offers no check, never lets one start.
    UnavailableSignatureVerifier unavailable;
    EXPECT_FALSE(startInstaller(f.installerPath(), QStringLiteral("Test Publisher"), unavailable, f.starter));
    EXPECT_TRUE(f.starter.started.isEmpty());
}

TEST(InstallerDownloadTest, aSizeThatIsNotAnnouncedLeavesTheProgressAtZero)
{
    UpdateHostSim::Response r;
    r.body = payload(64 * 1024);
    r.withLength = false;
    DownloadFixture f(QStringLiteral("/nolength.exe"), r);
    QList<qint64> totals;
    // Records the total at every change, so a size that appeared only for a moment during the
    // download would be caught as well.
    QObject::connect(f.model.get(), &UpdateDialogModel::changed, [&] { totals.append(f.model->total()); });
    runTask(f.model->update());
    for (qint64 t : totals) {
        EXPECT_EQ(t, 0);
    }
    EXPECT_EQ(f.model->percentage(), 0);
    EXPECT_TRUE(QFileInfo::exists(f.installerPath())) << "the download itself completes";
}

TEST(InstallerDownloadTest, aBrokenDownloadFailsAndLeavesNoFile)
{
    UpdateHostSim::Response r;
    r.body = payload(200 * 1024);
    // The reply announces 200 KiB and the connection drops after 50 KiB.
    r.breakAfter = 50 * 1024;
    DownloadFixture f(QStringLiteral("/broken.exe"), r);
    runTask(f.model->update());
    EXPECT_EQ(f.messages, QStringList {QStringLiteral("Download failed, please try again later")});
    EXPECT_FALSE(QFileInfo::exists(f.installerPath()));
    // Neither the final name nor the partial one may remain after a failure.
    EXPECT_FALSE(QFileInfo::exists(f.installerPath() + QStringLiteral(".part")));
    EXPECT_FALSE(f.model->downloading());
    EXPECT_TRUE(f.starter.started.isEmpty());
}

TEST(InstallerDownloadTest, stoppingShowsCanceledAndNoFailure)
{
    UpdateHostSim::Response r;
    r.body = payload(64 * 1024);
    r.chunkSize = 1024;
    // 64 chunks, 40 ms apart, take about 2.5 seconds, which leaves time to stop midway.
    r.chunkDelayMs = 40;
    DownloadFixture f(QStringLiteral("/slow.exe"), r);
    auto task = f.model->update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.model->received() > 0; }));
    EXPECT_TRUE(f.model->downloading());
    f.model->stopDownload();
    // Checked before the task runs on: stopDownload resets the visible state at once, without
    // waiting for the transfer to end.
    EXPECT_FALSE(f.model->downloading());
    EXPECT_EQ(f.model->received(), 0);
    // The stopped coroutine still has to finish; the file and the log are checked only after that.
    runTask(std::move(task));
    EXPECT_EQ(f.messages, QStringList {QStringLiteral("Download canceled")});
    EXPECT_FALSE(QFileInfo::exists(f.installerPath()));
    // In the log the cancel is recorded as a failed download with its reason, while the user sees
    // only the canceled message.
    EXPECT_TRUE(logged(QStringLiteral("下载文件失败: 用户取消下载")));
}

TEST(InstallerDownloadTest, onlyHttpsInstallersAreDownloaded)
{
    UpdateHostSim::Response r;
    r.body = payload(1024);
    DownloadFixture f(QStringLiteral("/installer.exe"), r);
    NetworkFileDownloader downloader(1024 * 1024, 5000, trustingTestCa());
    auto token = std::make_shared<CancelToken>();
    const QString target = f.dirs.appSupport() + QStringLiteral("/x.exe");
    EXPECT_THROW(
        runTask(downloader.download(
            QUrl(QStringLiteral("http://127.0.0.1:%1/installer.exe").arg(f.host.serverPort())), target, token, {})),
        DownloadError);
    EXPECT_THROW(
        runTask(downloader.download(QUrl(QStringLiteral("file:///etc/hostname")), target, token, {})), DownloadError);
    // Must stay ahead of the size check below, which does contact the host and would raise the
    // count.
    EXPECT_EQ(f.host.requestCount(QStringLiteral("/installer.exe")), 0);
    // Larger than the cap: refused.
    NetworkFileDownloader small(512, 5000, trustingTestCa());
    // The 1024-byte body is twice the 512-byte cap.
    EXPECT_THROW(runTask(small.download(QUrl(f.host.origin() + QStringLiteral("/installer.exe")), target, token, {})),
        DownloadError);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(InstallerDownloadTest, speedIsSampledOncePerSecond)
{
    UpdateHostSim::Response r;
    r.body = payload(64 * 1024);
    r.chunkSize = 2048;
    r.chunkDelayMs = 30;
    DownloadFixture f(QStringLiteral("/slow.exe"), r);
    auto task = f.model->update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.model->received() > 0; }));
    // The model's clock is the fixture's now, which has not moved, so this holds however long the
    // wait above took.
    EXPECT_EQ(f.model->speedText(), QString()) << "no speed during the first second";
    const qint64 before = f.model->received();
    // Two seconds pass at once for the model; the next chunk to arrive can then produce a speed.
    f.now += 2000;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.model->speedText().isEmpty(); }));
    const QString speed = f.model->speedText();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d KB/s$")).match(speed).hasMatch()) << speed.toStdString();
    // At least the bytes in before arrived within the 2 seconds, so the speed has a lower bound:
    // 2048 bytes give 2048 / 1024 / 2 = 1.0 KB/s. The 0.05 allows for rounding to one decimal.
    EXPECT_GE(speed.section(u' ', 0, 0).toDouble(), before / 1024.0 / 2.0 - 0.05);
    f.model->stopDownload();
    runTask(std::move(task));
}
