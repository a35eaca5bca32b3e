/*
 * Checks the log's bounded history, its console output, its change signal and the masking of
 * secrets. Log calls feed one history shared by the whole process, so the fixture empties it
 * around each test. Listeners hear of an entry later, through the event loop, which the signal
 * test has to drive itself.
 */
#include "core/log.h"

#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { clearLogs(); }
    void TearDown() override { clearLogs(); }
};

TEST_F(LogTest, HistoryKeepsTheLast1024EntriesOldestFirst)
{
    for (int i = 0; i < 1030; ++i) {
        traceLog(QStringLiteral("line %1").arg(i));
    }
    const QList<LogMessage> history = AppLog::historyLogs();
    ASSERT_EQ(history.size(), 1024);
    EXPECT_EQ(history.front().message, QStringLiteral("line 6"));
    EXPECT_EQ(history.back().message, QStringLiteral("line 1029"));
}

TEST_F(LogTest, ClearThenOneEntryLeavesExactlyThatEntry)
{
    debugLog(QStringLiteral("a"));
    errorLog(QStringLiteral("b"));
    clearLogs();
    traceLog(QStringLiteral("c"));
    const auto history = AppLog::historyLogs();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.front().level, LogLevel::trace);
    EXPECT_EQ(history.front().message, QStringLiteral("c"));
}

TEST_F(LogTest, OnlyWarnAndErrorReachTheConsole)
{
    struct Case {
        void (*log)(const QString&);
        bool printed;
    };
    const Case cases[] = {{traceLog, false}, {debugLog, false}, {errorLog, true}};
    for (const Case& c : cases) {
        // Each capture must be ended by GetCapturedStdout before the next one starts, so it is
        // taken before the early continue.
        testing::internal::CaptureStdout();
        c.log(QStringLiteral("first\nsecond"));
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.printed) {
            EXPECT_EQ(out, "");
            continue;
        }
        // The time is put once before the whole message, not before each of its lines, and one
        // newline ends the output.
        const QRegularExpression form(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] first\nsecond\n$"));
        EXPECT_TRUE(form.match(QString::fromStdString(out)).hasMatch()) << out;
    }
}

TEST_F(LogTest, ConsoleLineUsesTwoDigitTwentyFourHourTime)
{
    const LogMessage m(LogLevel::error, QStringLiteral("boom"), QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9)));
    EXPECT_EQ(AppLog::consoleLine(m), QStringLiteral("[07:05:09] boom"));
    const LogMessage late(LogLevel::warn, QStringLiteral("x"), QDateTime(QDate(2026, 1, 2), QTime(23, 59, 0)));
    EXPECT_EQ(AppLog::consoleLine(late), QStringLiteral("[23:59:00] x"));
}

TEST_F(LogTest, StreamDeliversAfterTheCallReturnedAndOnlyNewEntries)
{
    traceLog(QStringLiteral("before"));
    // Lets the delivery of "before" run out first; otherwise it could still reach the listener
    // connected below and break the count of one.
    testsupport::spinEventLoop();

    QList<LogMessage> received;
    auto connection
        = QObject::connect(&AppLog::instance(), &AppLog::logged, [&](const LogMessage& m) { received.append(m); });
    debugLog(QStringLiteral("after"));
    EXPECT_TRUE(received.isEmpty()) << "delivery must be asynchronous";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.front().message, QStringLiteral("after"));
    EXPECT_EQ(received.front().level, LogLevel::debug);
    // The lambda holds a reference to the local list, so the connection must not outlive this
    // test.
    QObject::disconnect(connection);
}

TEST_F(LogTest, SecretsNeverEnterTheHistory)
{
    debugLog(QStringLiteral(R"(setWifi {"ssid":"site","psk":"hunter22"})"));
    const auto history = AppLog::historyLogs();
    ASSERT_EQ(history.size(), 1);
    EXPECT_FALSE(history.front().message.contains(QStringLiteral("hunter22")));
    // Masking works on the JSON inside the message: the psk value is gone, while the harmless ssid
    // beside it stays readable.
    EXPECT_TRUE(history.front().message.contains(QStringLiteral("\"ssid\":\"site\"")));
}

} // namespace
