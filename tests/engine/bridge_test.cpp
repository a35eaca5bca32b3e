// The engine library driven through the bridge, against a record source on loopback.
#include "device_simulator.h"
#include "engine/engine_bridge.h"
#include "record_source_server.h"
#include "support/coro_test.h"
#include "support/free_port.h"
#include "support/temp_app_dirs.h"
#include "telemetry_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace enginetest;
using testsupport::waitUntil;

namespace {

// An upper bound for a whole job on a slow machine; a wait ends as soon as its condition holds.
constexpr std::chrono::seconds kJobDeadline {60};

// The bridge is one instance for the whole process, so the flag outlives each test. In a full run
// the first loading test has started the bridge already, so start has to accept a second call.
void startBridgeOnce()
{
    static bool started = false;
    if (!started) {
        EngineBridge::setLibraryPath(QStringLiteral(WY_HUB_LIBRARY));
        EngineBridge::instance().start();
        started = true;
    }
}

// Local time of the tests: UTC+05:30 all year (a POSIX zone, no time zone data needed).
void useTestTimeZone()
{
    // POSIX writes the offset with the opposite sign: -5:30 means local time is ahead of UTC.
    // tzset makes the C library read the changed variable.
    setenv("TZ", "WYT-5:30", 1);
    tzset();
}

std::string expectedLocalText(std::int64_t ts)
{
    // Shifts the instant by 5.5 hours (19,800,000 ms) and prints it as UTC, so the expected text
    // does not depend on any local time conversion. The UTC midnight 1704067200000 gives a time of
    // 05:30:00.000+05:30.
    return QDateTime::fromMSecsSinceEpoch(ts + 19800000, QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
               .toStdString()
        + "+05:30";
}

// Gives each test its own folders and message lists over the shared bridge. A sync test calls
// serve, builds a request with syncRequest, runs it with sync and compares the database with the
// server's source. An export test fills the database directly and runs exportRecords.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startBridgeOnce();
        useTestTimeZone();
        m_folder = dirs.appSupport() + QStringLiteral("/databases/dev1");
        // The stream belongs to the process, not to the test, so the connection is tied to
        // m_context and ends with the fixture.
        QObject::connect(&SyncProgress::zoltSignalStream(), &SyncProgressStream::received, &m_context,
            [this](const SyncProgress& p, const QByteArray&) { syncMessages.push_back(p); });
        QObject::connect(&ExportProgress::zoltSignalStream(), &ExportProgressStream::received, &m_context,
            [this](const ExportProgress& p, const QByteArray&) { exportMessages.push_back(p); });
    }

    RecordSourceServer& serve(std::map<std::string, std::int64_t> counts, std::uint64_t seed = 7)
    {
        // Record i of a target has the time 1704067200000 + i * 1000, which the range tests use to
        // turn record numbers into times.
        RecordSource source(RecordSource::Options {seed, 1704067200000, 1000});
        for (const auto& [id, n] : counts) {
            source.setRecordCount(id, n);
        }
        server = std::make_unique<RecordSourceServer>(std::move(source));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(server->listen(), 0);
        return *server;
    }

    // Call serve first: the address is built from the running server's port. The targets may
    // include ids that the source does not hold.
    SyncRequest syncRequest(std::vector<std::string> targets) const
    {
        SyncRequest r;
        r.baseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        r.databasePath = m_folder.toStdString();
        r.targetIds = std::move(targets);
        return r;
    }

    // Sends the start and waits for the job's end; returns its last message.
    SyncProgress sync(const SyncRequest& request)
    {
        // The list keeps the messages of earlier jobs. Without this count, the final message of a
        // previous sync would end the wait at once and be returned as this one's result.
        const std::size_t before = syncMessages.size();
        SyncCommand(SyncCommandStart {request}).sendSignalToZolt();
        EXPECT_TRUE(
            waitUntil([&] { return syncMessages.size() > before && syncMessages.back().state != SyncState::running; },
                kJobDeadline));
        return syncMessages.back();
    }

    // Waits as sync does, on the export stream: any state but running ends the job, so a failed or
    // stopped export comes back to the caller too.
    ExportProgress exportRecords(const ExportRequest& request)
    {
        const std::size_t before = exportMessages.size();
        ExportCommand(ExportCommandStart {request}).sendSignalToZolt();
        EXPECT_TRUE(waitUntil(
            [&] { return exportMessages.size() > before && exportMessages.back().state != ExportState::running; },
            kJobDeadline));
        return exportMessages.back();
    }

    // Every record of the source's targets is stored exactly once, with its values.
    void expectAllStoredOnce(const std::vector<std::string>& targets)
    {
        // The size check catches missing and duplicate rows, and the comparison by index also
        // requires the rows to come back in the source's order. A failed ASSERT leaves this helper
        // only, and the calling test goes on.
        for (const std::string& target : targets) {
            const auto stored = storedRecords(m_folder, target);
            const std::int64_t count = server->source().recordCount(target);
            ASSERT_EQ(static_cast<std::int64_t>(stored.size()), count) << target;
            for (std::int64_t i = 0; i < count; ++i) {
                ASSERT_EQ(stored[static_cast<std::size_t>(i)], server->source().record(target, i))
                    << target << " " << i;
            }
        }
    }

    testsupport::TempAppDirs dirs;
    QString m_folder;
    std::unique_ptr<RecordSourceServer> server;
    std::vector<SyncProgress> syncMessages;
    std::vector<ExportProgress> exportMessages;
    // Declared last and so destroyed first: the connections are gone before the lists their
    // lambdas append to.
    QObject m_context;
};

ExportRequest exportRequest(
    const QString& folder, const QString& output, ExportFormat format, std::vector<std::string> targets)
{
    ExportRequest r;
    r.format = format;
    // The flags stand for ΔX, ΔY, X, Y and R in that order. Target ID and Time have no flag.
    r.fields = ExportFields {true, true, true, true, true};
    r.databasePath = folder.toStdString();
    r.outputPath = output.toStdString();
    r.targetIds = std::move(targets);
    return r;
}

} // namespace

// First in this file: nothing has loaded the library yet.
TEST(EngineBridgeLoading, AMissingLibraryFailsTheStartAndEverySendUntilItLoads)
{
    // By default the library is taken from the application's own folder only.
    EngineBridge::setLibraryPath(QString());
    EXPECT_EQ(EngineBridge::libraryPath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libhub.so")));

    EngineBridge::setLibraryPath(QStringLiteral("/nonexistent/libhub.so"));
    EXPECT_THROW(EngineBridge::instance().start(), EngineLoadError);
    // A send tries to load the library too, so it fails in the same way as start.
    EXPECT_THROW(SyncCommand(SyncCommandStop {}).sendSignalToZolt(), EngineLoadError);

    EngineBridge::setLibraryPath(QStringLiteral("libhub.so")); // never through the library search
    EXPECT_THROW(SyncCommand(SyncCommandStop {}).sendSignalToZolt(), EngineLoadError);

    EngineBridge::setLibraryPath(QStringLiteral(WY_HUB_LIBRARY));
    // The earlier failures are not remembered: once the path is right, the next send loads the
    // library, even before start has succeeded.
    EXPECT_NO_THROW(SyncCommand(SyncCommandStop {}).sendSignalToZolt());
    EXPECT_NO_THROW(EngineBridge::instance().start());
}

// Then: the export stream has never had a listener before it.
TEST(EngineBridgeStreams, MessagesBeforeTheFirstListenerAreHeldForIt)
{
    startBridgeOnce();
    testsupport::TempAppDirs dirs;
    const QString output = dirs.documents() + QStringLiteral("/dev1.csv");
    const QString folder = dirs.appSupport() + QStringLiteral("/dev1");
    RecordSource source;
    source.setRecordCount("T1", 3);
    // Writes the records straight into the database, so the export needs no sync and no server.
    fillTelemetry(folder, source);
    ExportCommand(ExportCommandStart {exportRequest(folder, output, ExportFormat::csv, {"T1"})}).sendSignalToZolt();
    // The file is watched instead of the messages, since connecting a listener here would release
    // the held messages too early.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(output); }));
    testsupport::spinEventLoop(std::chrono::milliseconds(300)); // the last messages arrive with nobody listening

    QObject context;
    std::vector<ExportProgress> first, second;
    QObject::connect(&ExportProgress::zoltSignalStream(), &ExportProgressStream::received, &context,
        [&](const ExportProgress& p, const QByteArray&) { first.push_back(p); });
    EXPECT_TRUE(first.empty()); // handed over after the connection, not during it
    ASSERT_TRUE(waitUntil([&] { return !first.empty() && first.back().state == ExportState::finished; }));
    // The first message of the job was held as well, not just the latest one.
    EXPECT_EQ(first.front().state, ExportState::running);

    // Held messages go to the first listener and are then gone, so a second one that connects
    // later gets no replay.
    QObject::connect(&ExportProgress::zoltSignalStream(), &ExportProgressStream::received, &context,
        [&](const ExportProgress& p, const QByteArray&) { second.push_back(p); });
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(second.empty());
}

TEST(EngineBridgeStreams, LaterMessagesWithoutListenerAreDroppedAndListenersShareMessages)
{
    // A stream of its own starts with no listener in its past, whatever the other tests did to the
    // shared one.
    ExportProgressStream stream;
    QObject context;
    std::vector<ExportProgress> a, b;
    stream.publish(ExportProgress {ExportState::running, 2, 1, std::nullopt}, {});
    QObject::connect(&stream, &ExportProgressStream::received, &context,
        [&](const ExportProgress& p, const QByteArray&) { a.push_back(p); });
    // A message published while the held ones wait comes after them.
    stream.publish(ExportProgress {ExportState::finished, 2, 2, std::nullopt}, {});
    // The held message is handed over from the event loop, so the loop has to turn before the list
    // is read.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].done, 1);
    EXPECT_EQ(a[1].state, ExportState::finished);

    QObject::connect(&stream, &ExportProgressStream::received, &context,
        [&](const ExportProgress& p, const QByteArray&) { b.push_back(p); });
    // Nothing is held any more, so publish calls both listeners directly and the counts can be
    // checked without turning the event loop.
    stream.publish(ExportProgress {ExportState::stopped, 0, 0, std::nullopt}, {});
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 1u);

    // The stream has had a listener by now, so losing it does not bring the holding back: the next
    // message is dropped, and c stays empty.
    QObject::disconnect(&stream, nullptr, &context, nullptr);
    stream.publish(ExportProgress {ExportState::failed, 0, 0, std::string("x")}, {});
    std::vector<ExportProgress> c;
    QObject::connect(&stream, &ExportProgressStream::received, &context,
        [&](const ExportProgress& p, const QByteArray&) { c.push_back(p); });
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_TRUE(c.empty());
}

TEST(EngineBridgeLoading, UnknownOrUndecodableMessagesReachNoStreamAndTextOutputGoesToTheConsole)
{
    QStringList unhandled, console;
    // Both sinks are set before the wait below, so that the engine's startup line is caught when
    // it arrives.
    EngineBridge::instance().setUnhandledErrorSink([&](const QString& t) { unhandled << t; });
    EngineBridge::instance().setConsoleSink([&](const QString& t) { console << t; });
    startBridgeOnce();
    ASSERT_TRUE(waitUntil([&] { return console.contains(QStringLiteral("measurement engine started")); }));

    QObject context;
    int received = 0;
    QObject::connect(&SyncProgress::zoltSignalStream(), &SyncProgressStream::received, &context,
        [&](const SyncProgress&, const QByteArray&) { ++received; });
    // A complete message with one byte too many: every field decodes, and the decoder still has to
    // refuse it because input is left over.
    Bytes extra = SyncProgress {}.bincodeSerialize();
    extra.push_back(0);
    const QByteArray extraBytes(reinterpret_cast<const char*>(extra.data()), static_cast<qsizetype>(extra.size()));
    // A known name with bytes that do not decode, then a name that no stream has. Each gives one
    // line in the unhandled sink, and neither throws here.
    EngineBridge::instance().dispatch(QStringLiteral("SyncProgress"), extraBytes, {});
    EngineBridge::instance().dispatch(QStringLiteral("Nonsense"), {}, {});
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(received, 0);
    ASSERT_EQ(unhandled.size(), 2);
    EXPECT_TRUE(unhandled[0].contains(QStringLiteral("Some input bytes were not read")));
    EXPECT_TRUE(unhandled[1].contains(QStringLiteral("Nonsense")));
    // The sinks refer to local lists and the bridge outlives this test, so they have to be taken
    // out before it returns.
    EngineBridge::instance().setUnhandledErrorSink({});
    EngineBridge::instance().setConsoleSink({});
}

TEST_F(EngineTest, SyncFillsTheDatabaseAndASecondSyncAddsNothing)
{
    serve({{"T1", 12000}, {"T2", 3001}});
    // T9 is unknown to the source. It adds no records and does not keep the sync from finishing.
    const SyncProgress done = sync(syncRequest({"T1", "T2", "T9"}));
    EXPECT_EQ(done.state, SyncState::finished);
    EXPECT_FALSE(done.error.has_value());
    EXPECT_EQ(done.percent, 100.0);
    // The total over all targets: 12000 + 3001.
    EXPECT_EQ(done.done, 15001);
    expectAllStoredOnce({"T1", "T2"});
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/telemetry.db")));

    // Progress came in order, counting up, naming the target being copied.
    ASSERT_GE(syncMessages.size(), 2u);
    // Stops one short of the end, because the last message carries the final state and is not
    // running.
    for (std::size_t i = 0; i + 1 < syncMessages.size(); ++i) {
        EXPECT_EQ(syncMessages[i].state, SyncState::running);
        EXPECT_LE(syncMessages[i].done, syncMessages[i + 1].done);
        EXPECT_TRUE(syncMessages[i].currentTarget.has_value());
    }

    // Taken before the second sync. An equal served count shows that nothing was fetched again,
    // which done == 0 alone would not prove, and equal chain rows show that no range was added.
    const std::int64_t served = server->recordsServed();
    const auto chain = chainRows(m_folder);
    const SyncProgress again = sync(syncRequest({"T1", "T2", "T9"}));
    EXPECT_EQ(again.state, SyncState::finished) << again.error.value_or("");
    EXPECT_EQ(again.done, 0);
    EXPECT_EQ(server->recordsServed(), served);
    EXPECT_EQ(chainRows(m_folder), chain);
    expectAllStoredOnce({"T1", "T2"});
}

TEST_F(EngineTest, ADroppedConnectionFailsTheSyncAndTheNextSyncResumesIt)
{
    serve({{"T1", 12000}, {"T2", 9000}, {"T3", 4000}});
    server->setDropAfterPages(3); // every request after three pages is cut off midway
    const SyncProgress failed = sync(syncRequest({"T1", "T2", "T3"}));
    EXPECT_EQ(failed.state, SyncState::failed);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_FALSE(failed.error->empty());
    // More than one drop means the sync tried again before it gave up.
    EXPECT_GT(server->connectionsDropped(), 1);
    // The three pages that came whole are kept. Two targets are fetched at once, so which
    // pages those were varies: T1's three (12,000 records) at the least, two of 5,000 and
    // T2's last of 4,000, or three of 5,000.
    EXPECT_EQ(failed.done, server->recordsServed());
    EXPECT_GE(failed.done, 12000);
    EXPECT_LE(failed.done, 15000);

    server->setDropAfterPages(-1);
    const SyncProgress resumed = sync(syncRequest({"T1", "T2", "T3"}));
    EXPECT_EQ(resumed.state, SyncState::finished);
    // The targets hold 12000 + 9000 + 4000 = 25000 records. If the failed sync kept 12000, this
    // one brings the other 13000.
    EXPECT_EQ(resumed.done, 25000 - failed.done);
    EXPECT_EQ(server->recordsServed(), 25000); // nothing fetched twice
    expectAllStoredOnce({"T1", "T2", "T3"});
}

TEST_F(EngineTest, ASingleDroppedConnectionIsRetriedWithinTheSync)
{
    serve({{"T1", 12000}});
    // The second argument limits the drops to one: the first page arrives, the next request is cut
    // off, and its retry gets through.
    server->setDropAfterPages(1, 1);
    const SyncProgress done = sync(syncRequest({"T1"}));
    EXPECT_EQ(done.state, SyncState::finished);
    EXPECT_EQ(server->connectionsDropped(), 1);
    expectAllStoredOnce({"T1"});
}

TEST_F(EngineTest, ARangeSyncThenAWholeSyncStoresEveryRecordOnce)
{
    serve({{"T1", 9000}, {"T2", 2000}});
    const std::int64_t first = server->source().options().firstTs;
    SyncRequest range = syncRequest({"T1", "T2"});
    // Both ends are included, so records 3000 to 5999 of T1 make 3000. T2 ends at record 1999,
    // before the range starts, and gets none.
    range.startTime = first + 3000 * 1000;
    range.endTime = first + 5999 * 1000;
    const SyncProgress part = sync(range);
    EXPECT_EQ(part.state, SyncState::finished);
    EXPECT_EQ(part.done, 3000);
    EXPECT_EQ(static_cast<std::int64_t>(storedRecords(m_folder, "T2").size()), 0);

    const SyncProgress whole = sync(syncRequest({"T1", "T2"}));
    EXPECT_EQ(whole.state, SyncState::finished);
    // T1 still lacks 3000 records before the stored range and 3000 after it, and T2 lacks all
    // 2000. With the first 3000 the server has sent 11000, each record once.
    EXPECT_EQ(whole.done, 8000);
    EXPECT_EQ(server->recordsServed(), 11000);
    expectAllStoredOnce({"T1", "T2"});
    // The ranges joined into one per target.
    const auto chain = chainRows(m_folder);
    ASSERT_EQ(chain.size(), 2u);
    // T1's joined range ends at its last record, number 8999.
    EXPECT_EQ(std::get<2>(chain[0]), first + 8999 * 1000);
}

TEST_F(EngineTest, StopEndsTheSyncConsistentlyAndAStartWhileRunningIsRefused)
{
    serve({{"T1", 12000}, {"T2", 12000}});
    // Slows the server, so that the second start and the stop arrive while the first sync is still
    // running.
    server->setDelay(std::chrono::milliseconds(150));
    // Sent directly, since the sync helper would block until the job had ended.
    SyncCommand(SyncCommandStart {syncRequest({"T1", "T2"})}).sendSignalToZolt();
    ASSERT_TRUE(waitUntil([&] { return !syncMessages.empty() && syncMessages.back().done > 0; }, kJobDeadline));

    SyncCommand(SyncCommandStart {syncRequest({"T1"})}).sendSignalToZolt();
    // The refusal arrives on the same stream as the running job's progress and may already be
    // followed by newer messages, so the whole list is searched and not just its end.
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(syncMessages.begin(), syncMessages.end(), [](const SyncProgress& p) {
            return p.state == SyncState::failed && p.error == std::string("A sync is already running");
        });
    }));

    SyncCommand(SyncCommandStop {}).sendSignalToZolt();
    ASSERT_TRUE(waitUntil([&] { return syncMessages.back().state == SyncState::stopped; }, kJobDeadline));
    const std::int64_t stored
        = static_cast<std::int64_t>(storedRecords(m_folder, "T1").size() + storedRecords(m_folder, "T2").size());
    EXPECT_LT(stored, 24000);
    // The count reported at the stop has to match the rows in the database, or the resumed sync
    // below could not add up to 24000.
    EXPECT_EQ(syncMessages.back().done, stored);

    server->setDelay(std::chrono::milliseconds(0));
    const SyncProgress done = sync(syncRequest({"T1", "T2"}));
    EXPECT_EQ(done.state, SyncState::finished);
    EXPECT_EQ(done.done, 24000 - stored);
    expectAllStoredOnce({"T1", "T2"});
}

TEST_F(EngineTest, AnUnreachableDeviceFailsTheSyncWithItsReason)
{
    // Serves no records. The server is here because syncRequest reads its port, and the address is
    // replaced right after.
    serve({});
    SyncRequest request = syncRequest({"T1"});
    request.baseUrl = "http://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort());
    const SyncProgress failed = sync(request);
    EXPECT_EQ(failed.state, SyncState::failed);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_NE(failed.error->find("Cannot connect"), std::string::npos) << *failed.error;

    // Another scheme is refused with a text of its own that repeats the address.
    request.baseUrl = "ftp://127.0.0.1:1";
    EXPECT_EQ(sync(request).error, std::string("Unsupported device address: ftp://127.0.0.1:1"));
}

TEST_F(EngineTest, CsvExportWritesTheChosenColumnsInLocalTime)
{
    RecordSource source(RecordSource::Options {3, 1704067200000, 1000});
    source.setRecordCount("T1", 3000);
    // The comma in the id forces the CSV writer to quote it.
    source.setRecordCount("T,2", 3000);
    fillTelemetry(m_folder, source);

    const QString output = dirs.documents() + QStringLiteral("/dev1.csv");
    // T,2 is named first, and the rows have to follow the request's order of targets.
    ExportRequest request = exportRequest(m_folder, output, ExportFormat::csv, {"T,2", "T1"});
    request.fields = ExportFields {true, false, true, false, true};
    // Records 10 to 2009, both included, are 2000 for each target and 4000 in all. T1's times
    // serve for both targets because they share start and spacing.
    request.startTime = source.record("T1", 10).ts;
    request.endTime = source.record("T1", 2009).ts;
    const ExportProgress done = exportRecords(request);
    EXPECT_EQ(done.state, ExportState::finished);
    EXPECT_EQ(done.done, 4000);
    EXPECT_EQ(done.total, 4000);

    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4002); // header, rows, and the empty piece after the last line end
    // The file starts with the UTF-8 byte order mark, and the \r remains because lines end in \r\n
    // but are split at \n.
    EXPECT_EQ(lines[0], QByteArray("\xEF\xBB\xBFTarget ID,Time,ΔX,X,R\r"));
    for (int i = 1; i <= 4000; ++i) {
        // Rows 1 to 2000 belong to T,2 and the rest to T1, each beginning at record 10: row 2001
        // is T1's record 10 and row 4000 its record 2009.
        const bool second = i > 2000;
        const std::string target = second ? "T1" : "T,2";
        const DisplacementRecordModel m = source.record(target, 10 + (second ? i - 2001 : i - 1));
        const std::string quoted = second ? "T1" : "\"T,2\"";
        ASSERT_TRUE(lines[i].startsWith(QByteArray::fromStdString(quoted + "," + expectedLocalText(m.ts) + ",")))
            << lines[i].toStdString();
        // The quoted id is cut off before the split, since its own comma would add a cell. Time,
        // ΔX, X and R remain.
        const QList<QByteArray> cells = lines[i].trimmed().mid(static_cast<qsizetype>(quoted.size()) + 1).split(',');
        ASSERT_EQ(cells.size(), 4);
        // Compared exactly, so the export has to write enough digits for each double to read back
        // unchanged.
        EXPECT_EQ(std::stod(cells[1].toStdString()), m.sigmaX);
        EXPECT_EQ(std::stod(cells[2].toStdString()), m.x);
        EXPECT_EQ(std::stod(cells[3].toStdString()), m.r);
    }
    // Hidden files are listed too, so a temporary file left beside the output would fail the test.
    EXPECT_EQ(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("dev1.csv")});
}

TEST_F(EngineTest, XlsxExportReadsBackInASpreadsheetReader)
{
    RecordSource source(RecordSource::Options {5, 1704067200000, 1000});
    source.setRecordCount("T1", 300);
    source.setRecordCount("T2", 200);
    fillTelemetry(m_folder, source);

    const QString output = dirs.documents() + QStringLiteral("/dev1.xlsx");
    const ExportProgress done = exportRecords(exportRequest(m_folder, output, ExportFormat::xlsx, {"T1", "T2"}));
    EXPECT_EQ(done.state, ExportState::finished);
    EXPECT_EQ(done.done, 500);

    const Json book = readSpreadsheet(output);
    ASSERT_EQ(book["sheets"].size(), 1u);
    const Json& rows = book["sheets"][0]["rows"];
    ASSERT_EQ(rows.size(), 501u);
    EXPECT_EQ(rows[0], Json::parse(R"(["Target ID","Time","ΔX","ΔY","X","Y","R"])"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string target = i <= 300 ? "T1" : "T2";
        // Row 300 is T1's record 299, and row 301 is T2's record 0.
        const DisplacementRecordModel m = source.record(target, static_cast<std::int64_t>(i <= 300 ? i - 1 : i - 301));
        const Json& row = rows[i];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], target);
        // The cell holds local time without an offset. The +05:30 is part of the cell's format,
        // which is checked after the loop.
        EXPECT_EQ(row[1]["datetime"].get<std::string>() + "+05:30", expectedLocalText(m.ts));
        EXPECT_EQ(row[2].get<double>(), m.sigmaX);
        EXPECT_EQ(row[3].get<double>(), m.sigmaY);
        EXPECT_EQ(row[4].get<double>(), m.x);
        EXPECT_EQ(row[5].get<double>(), m.y);
        EXPECT_EQ(row[6].get<double>(), m.r);
    }
    EXPECT_NE(book["sheets"][0]["formats"][1].get<std::string>().find("+05:30"), std::string::npos);
}

TEST_F(EngineTest, AStoppedExportLeavesNoFile)
{
    RecordSource source;
    // Enough records that the export is still running when the stop reaches it.
    source.setRecordCount("T1", 300000);
    fillTelemetry(m_folder, source);
    const QString output = dirs.documents() + QStringLiteral("/dev1.xlsx");
    ExportCommand(ExportCommandStart {exportRequest(m_folder, output, ExportFormat::xlsx, {"T1"})}).sendSignalToZolt();
    ASSERT_TRUE(waitUntil([&] { return !exportMessages.empty() && exportMessages.back().done > 0; }, kJobDeadline));
    ExportCommand(ExportCommandStop {}).sendSignalToZolt();
    // Waits for any end, so an export that finished or failed shows its state in the next check
    // instead of running into the deadline.
    ASSERT_TRUE(waitUntil([&] { return exportMessages.back().state != ExportState::running; }, kJobDeadline));
    EXPECT_EQ(exportMessages.back().state, ExportState::stopped);
    EXPECT_LT(exportMessages.back().done, 300000);
    EXPECT_TRUE(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(EngineTest, AFailedExportReportsWhyAndLeavesNoFile)
{
    RecordSource source;
    source.setRecordCount("T1", 100);
    fillTelemetry(m_folder, source);
    // The output name is taken by a folder: the finished file cannot be put there.
    const QString output = dirs.documents() + QStringLiteral("/dev1.csv");
    // Creates the output path itself as a folder with another folder in it.
    QDir().mkpath(output + QStringLiteral("/inside"));
    const ExportProgress failed = exportRecords(exportRequest(m_folder, output, ExportFormat::csv, {"T1"}));
    EXPECT_EQ(failed.state, ExportState::failed);
    ASSERT_TRUE(failed.error.has_value());
    // The filter leaves folders out, so the one made above does not count, while a leftover
    // partial file would.
    EXPECT_TRUE(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The second cause of failure: the folder of the output file is missing, and the error has to
    // say so.
    const ExportProgress missing = exportRecords(
        exportRequest(m_folder, dirs.documents() + QStringLiteral("/nowhere/dev1.csv"), ExportFormat::csv, {"T1"}));
    EXPECT_EQ(missing.state, ExportState::failed);
    EXPECT_NE(missing.error.value_or("").find("does not exist"), std::string::npos);
}

// The simulated device serves its stored records on its own port, as a real device
// would; the sync's base address carries that port.
TEST_F(EngineTest, SyncFromTheSimulatedDeviceStoresEveryTargetsRecordsOnce)
{
    devicesim::DeviceSimOptions options;
    options.recordsPerTarget = 2500;
    options.dnsSd = false;
    devicesim::DeviceSimulator device(options);
    ASSERT_NE(device.start(), 0);
    std::vector<std::string> targets;
    for (const Json& t : device.device().targets()) {
        targets.push_back(t.at("targetId").get<std::string>());
    }
    // With no targets the expected total would be 0 and the loops would check nothing.
    ASSERT_FALSE(targets.empty());

    // Built by hand because syncRequest takes its address from the fixture's own server, which is
    // not running here.
    SyncRequest request;
    request.baseUrl = device.baseUrl().toStdString();
    request.databasePath = m_folder.toStdString();
    request.targetIds = targets;
    const SyncProgress done = sync(request);
    ASSERT_EQ(done.state, SyncState::finished) << done.error.value_or("");
    EXPECT_EQ(done.done, 2500 * static_cast<std::int64_t>(targets.size()));
    for (const std::string& target : targets) {
        EXPECT_EQ(storedRecords(m_folder, target).size(), 2500u) << target;
    }
    const SyncProgress again = sync(request);
    EXPECT_EQ(again.state, SyncState::finished);
    EXPECT_EQ(again.done, 0);
    device.stop();
}
