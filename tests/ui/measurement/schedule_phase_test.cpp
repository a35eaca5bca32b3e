// The run phase of the timed-measurement panel, the sleep telemetry it reads and the
// next start it shows.
#include "ui/measurement/logic/schedule_phase.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

using brenmor_client::BasicKvEntry;
using brenmor_client::BooleanDataEntry;
using brenmor_client::DoubleDataEntry;
using brenmor_client::KvValue;
using brenmor_client::LongDataEntry;
using brenmor_client::StringDataEntry;
using brenmor_client::TsKvEntry;

// Checks the chain from raw telemetry to what the panel shows, with the clock passed in as a
// value. Lenient readers turn a stored value of one of several types into an optional number or
// flag, and sleepTelemetryFromEntries gathers those into one record. schedulePhase weighs that
// record against the device's status, and nextStartText takes the resulting phase to choose which
// time to show. Telemetry times here are in seconds while now is in milliseconds, so the two must
// be scaled before they are compared.
TEST(SleepTelemetry, LenientReaders)
{
    EXPECT_EQ(readLenientInt(KvValue(std::int64_t {5})), 5);
    // Fractions are cut off, not rounded: 9.9 gives 9, and the text "12.7" below gives 12.
    EXPECT_EQ(readLenientInt(KvValue(9.9)), 9);
    EXPECT_EQ(readLenientInt(KvValue(QStringLiteral(" 1700000000 "))), 1700000000);
    EXPECT_EQ(readLenientInt(KvValue(QStringLiteral("12.7"))), 12);
    EXPECT_EQ(readLenientInt(KvValue(QStringLiteral("soon"))), std::nullopt);
    EXPECT_EQ(readLenientInt(KvValue(true)), std::nullopt);
    // Values that do not fit or are not finite read as none, never as a wrapped number.
    EXPECT_EQ(readLenientInt(KvValue(1e300)), std::nullopt);
    EXPECT_EQ(readLenientInt(KvValue(std::numeric_limits<double>::infinity())), std::nullopt);
    // Qt's text-to-double conversion accepts "nan", so text needs the finite check as much as a
    // double does.
    EXPECT_EQ(readLenientInt(KvValue(QStringLiteral("nan"))), std::nullopt);

    EXPECT_EQ(readLenientBool(KvValue(false)), false);
    EXPECT_EQ(readLenientBool(KvValue(std::int64_t {2})), true);
    EXPECT_EQ(readLenientBool(KvValue(0.0)), false);
    EXPECT_EQ(readLenientBool(KvValue(QStringLiteral(" TRUE "))), true);
    EXPECT_EQ(readLenientBool(KvValue(QStringLiteral("0"))), false);
    // Unknown text gives no value rather than false, so a caller can tell "not known" from "off".
    EXPECT_EQ(readLenientBool(KvValue(QStringLiteral("yes"))), std::nullopt);
}

TEST(SleepTelemetry, LatestEntryOfAKeyWins)
{
    // measureSleep appears twice, "0" at time 1 and "1" at time 2, so the result must be true. The
    // times come as text and as a double, to go through the lenient readers.
    const std::vector<TsKvEntry> entries {
        {1, StringDataEntry(QStringLiteral("measureSleep"), QStringLiteral("0"))},
        {2, StringDataEntry(QStringLiteral("measureSleep"), QStringLiteral("1"))},
        {2, StringDataEntry(QStringLiteral("sleepTs"), QStringLiteral("1700000000"))},
        {2, DoubleDataEntry(QStringLiteral("wakeTs"), 1700000600.0)},
        {2, LongDataEntry(QStringLiteral("other"), 1)},
    };
    const std::optional<SleepTelemetry> t = sleepTelemetryFromEntries(entries);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->measureSleep, true);
    EXPECT_EQ(t->sleepTs, 1700000000);
    EXPECT_EQ(t->wakeTs, 1700000600);
    // A key that is absent leaves its own field empty without spoiling the rest of the record.
    EXPECT_EQ(t->nextMeasureTs, std::nullopt);
    // With none of the known keys there is no record at all, which differs from a record saying
    // the device is awake.
    EXPECT_EQ(sleepTelemetryFromEntries({{1, LongDataEntry(QStringLiteral("other"), 1)}}), std::nullopt);
}

TEST(SchedulePhase, FirstMatchingRuleWins)
{
    MeasureScheduleStatus measuring;
    measuring.measuring = true;
    // Both flags are set so that the first case proves measuring is tested before paused.
    measuring.manualPaused = true;
    MeasureScheduleStatus paused;
    paused.manualPaused = true;
    MeasureScheduleStatus planned;
    planned.configured = true;
    planned.enabled = true;
    const SleepTelemetry asleep {true, 1700000000, 1700000600, std::nullopt};
    // Halfway through the 600 seconds of sleep; the extra 999 ms check that a time within a second
    // causes no trouble.
    const std::int64_t during = 1700000300LL * 1000 + 999;
    // The sleep window includes its start and excludes its end: at 1700000000 the phase is
    // sleeping, at exactly 1700000600 it is planned again.
    const std::int64_t atWake = 1700000600LL * 1000;

    struct Case {
        std::optional<MeasureScheduleStatus> status;
        // Given apart from the status, and either can lead to planned: true with no status does,
        // and so does the planned status with false here.
        bool enabled;
        std::optional<SleepTelemetry> telemetry;
        std::int64_t now;
        SchedulePhase phase;
    };
    const Case cases[] = {
        {measuring, false, asleep, during, SchedulePhase::measuring},
        {paused, true, asleep, during, SchedulePhase::paused},
        {planned, false, asleep, during, SchedulePhase::sleeping},
        {planned, false, asleep, atWake, SchedulePhase::planned},
        {std::nullopt, false, asleep, 1700000000LL * 1000, SchedulePhase::sleeping},
        {std::nullopt, false, SleepTelemetry {false, 1700000000, 1700000600, std::nullopt}, during,
            SchedulePhase::idle},
        {std::nullopt, true, std::nullopt, during, SchedulePhase::planned},
        {MeasureScheduleStatus {}, false, std::nullopt, during, SchedulePhase::idle},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The index names the failing row, since the rows share one expectation.
        EXPECT_EQ(schedulePhase(c.status, c.enabled, c.telemetry, c.now), c.phase) << "case " << i;
    }
}

TEST(ScheduleNextStart, SleepingTimeOrTheStatusText)
{
    MeasureScheduleStatus status;
    const auto next = [&](const char* text, SchedulePhase phase = SchedulePhase::planned,
                          std::optional<SleepTelemetry> t = std::nullopt) {
        // A null pointer stands for a missing field and "" for an empty one; both must show
        // nothing.
        status.nextStartAt = text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
        return nextStartText(phase, t, status, Language::en_US);
    };
    EXPECT_EQ(next("2024-05-01 08:00:00"), QStringLiteral("5/1/2024 08:00")) << "as written";
    // 08:00 at +08:00 is 00:00 in UTC, whereas a text without a zone keeps its hour.
    EXPECT_EQ(next("2024-05-01T08:00:00+08:00"), QStringLiteral("5/1/2024 00:00")) << "a zone shows in UTC";
    EXPECT_EQ(next("2024-05-01T08:30:00Z"), QStringLiteral("5/1/2024 08:30"));
    // Text that is not a date is shown as it came rather than hidden.
    EXPECT_EQ(next("soon"), QStringLiteral("soon"));
    EXPECT_EQ(next(""), std::nullopt);
    EXPECT_EQ(next(nullptr), std::nullopt);
    EXPECT_EQ(nextStartText(SchedulePhase::planned, std::nullopt, std::nullopt, Language::en_US), std::nullopt);

    // Sleeping with a next measurement: that local instant with seconds; 0 falls back.
    const std::int64_t at = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 9)).toSecsSinceEpoch();
    const SleepTelemetry t {true, 1, 2, at};
    EXPECT_EQ(next("2024-05-01 08:00:00", SchedulePhase::sleeping, t), QStringLiteral("1/5/2025 14:03:09"));
    // The same telemetry outside the sleeping phase is ignored, and the status text is used.
    EXPECT_EQ(next("2024-05-01 08:00:00", SchedulePhase::planned, t), QStringLiteral("5/1/2024 08:00"));
    EXPECT_EQ(next("2024-05-01 08:00:00", SchedulePhase::sleeping, SleepTelemetry {true, 1, 2, 0}),
        QStringLiteral("5/1/2024 08:00"));

    const QDate d(2025, 1, 5);
    // With day 5 and month 1 the order is visible: year first, day first, and day first with both
    // padded to two digits. en_US above puts the month first.
    EXPECT_EQ(numericDate(d, Language::zh_CN), QStringLiteral("2025/1/5"));
    EXPECT_EQ(numericDate(d, Language::zh_HK), QStringLiteral("5/1/2025"));
    EXPECT_EQ(numericDate(d, Language::ru_RU), QStringLiteral("05.01.2025"));
}
