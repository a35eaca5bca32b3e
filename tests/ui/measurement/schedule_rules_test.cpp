// The timed-measurement editor without widgets: times and days, presets, the mapping
// from a schedule into the editor and back, the field limits and the edits.
#include "ui/measurement/logic/schedule_rules.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Schedules enter the tests as JSON literals, so each case also goes through fromJson. Text that
// is not valid JSON throws from the parse and fails the test instead of giving an empty schedule.
MeasureSchedule scheduleFrom(const char* json)
{
    return MeasureSchedule::fromJson(Json::parse(json));
}

// Builds expected lists from plain literals. Two string lists are equal only element by element,
// so order and duplicates count in each comparison made with it.
QStringList keys(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* k : list) {
        out << QString::fromLatin1(k);
    }
    return out;
}

} // namespace

// Each text goes through both the parser and the normaliser, so a text that one refuses must be
// refused by the other as well.
TEST(ScheduleTimes, ReadNormaliseAndCompare)
{
    struct Case {
        const char* text;
        // Minutes since midnight, with the seconds dropped: 7:05:30 gives 7 * 60 + 5 = 425, and
        // 23:59:59 gives 1439, the highest value a day can have.
        std::optional<int> minutes;
        // Empty for a refused text. The normaliser's nullopt becomes a null string before the
        // comparison, and a null QString equals an empty one.
        const char* normalised;
    };
    // The hour takes one or two digits and the minutes two: 123:00 and 8:0 fail on their digit
    // counts, while 24:00, 12:60 and 12:00:60 fail on their ranges. The seconds are checked even
    // though the result drops them, and outer spaces are ignored.
    const Case cases[] = {
        {"08:00", 480, "08:00"},
        {" 7:05:30 ", 425, "07:05"},
        {"23:59:59", 1439, "23:59"},
        {"0:00", 0, "00:00"},
        {"24:00", std::nullopt, ""},
        {"12:60", std::nullopt, ""},
        {"12:00:60", std::nullopt, ""},
        {"123:00", std::nullopt, ""},
        {"8:0", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"soon", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timeToMinutes(QString::fromLatin1(c.text)), c.minutes);
        const std::optional<QString> n = normalizeScheduleTime(QString::fromLatin1(c.text));
        EXPECT_EQ(n.value_or(QString()), QString::fromLatin1(c.normalised));
    }
    // Duplicates and invalid entries dropped, ascending.
    EXPECT_EQ(
        normalizeScheduleTimes(keys({"8:00", "08:00", "7:30:15", "x", "23:10"})), keys({"07:30", "08:00", "23:10"}));
    // A leading space and a zero seconds part make no difference to the comparison.
    EXPECT_TRUE(sameScheduleTime(QStringLiteral(" 08:00:00"), QStringLiteral("08:00")));
    // The hour is not padded here, unlike in normalizeScheduleTime, which turns both texts into
    // 08:00. Normalise first where 8:00 and 08:00 must count as the same time.
    EXPECT_FALSE(sameScheduleTime(QStringLiteral("8:00"), QStringLiteral("08:00")));
    EXPECT_TRUE(isCrossMidnight(QStringLiteral("22:00"), QStringLiteral("06:00")));
    // A window crosses midnight when its stop is not later than its start, so equal times count as
    // crossing.
    EXPECT_TRUE(isCrossMidnight(QStringLiteral("08:00"), QStringLiteral("08:00")));
    EXPECT_FALSE(isCrossMidnight(QStringLiteral("08:00"), QStringLiteral("18:00")));
    // An unreadable end gives no, so false does not prove that the window lies within one day.
    EXPECT_FALSE(isCrossMidnight(QStringLiteral("bad"), QStringLiteral("06:00")));
}

TEST(ScheduleDays, NumbersAndNamesBecomeDayKeysInWeekOrder)
{
    struct Case {
        const char* json;
        const char* key; // "" for none
    };
    // Numbers run from 1 for Monday to 7 for Sunday, and a fraction is cut, not rounded: 7.9 gives
    // sun, where rounding would give 8 and no day. The two huge numbers do not fit a signed 64-bit
    // integer and must be refused instead of wrapping into some other value. Names are trimmed and
    // read in any case, and a digit inside a string counts as a number, so "4" is thu.
    const Case cases[] = {{"1", "mon"}, {"7", "sun"}, {"7.9", "sun"}, {"0", ""}, {"8", ""}, {"-1", ""},
        {"18446744073709551615", ""}, {"1e300", ""}, {"\" Tues \"", "tue"}, {"\"THURS\"", "thu"}, {"\"thur\"", "thu"},
        {"\"sunday\"", "sun"}, {"\"4\"", "thu"}, {"\"x\"", ""}, {"true", ""}, {"null", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(normalizeDay(Json::parse(c.json)).value_or(QString()), QString::fromLatin1(c.key));
    }
    // Keeps each element as a raw JSON value, so one list can mix numbers and names. The parsed
    // array is a temporary, but the range-for holds it alive until the loop ends.
    const auto days = [](const char* json) {
        QList<JsonValue> list;
        for (const Json& v : Json::parse(json)) {
            list.append(JsonValue(v));
        }
        return normalizeDays(list);
    };
    // "2" and "tues" both mean Tuesday, so one key remains. The unreadable x is dropped without
    // spoiling the rest of the list.
    EXPECT_EQ(days(R"(["Monday", "2", "tues", "x"])"), keys({"mon", "tue"}));
    // The result follows the week and not the input: sun, 1, mon, 6 names Monday twice and comes
    // out as mon, sat, sun.
    EXPECT_EQ(days(R"(["sun", 1, "mon", 6])"), keys({"mon", "sat", "sun"}));
    // Nothing readable gives nullopt and not an empty list. An empty list and a missing one give
    // the same, so the three cannot be told apart afterwards.
    EXPECT_EQ(days(R"(["x"])"), std::nullopt);
    EXPECT_EQ(days("[]"), std::nullopt);
    EXPECT_EQ(normalizeDays(std::nullopt), std::nullopt);
}

TEST(ScheduleEditorMapping, ReadsASchedule)
{
    ScheduleEditor e = ScheduleEditor::initial(false);
    // The input holds an unknown trigger type, cruise mode for a fixed model, and catch-up off
    // while sleep is on. The expectations below show which values the editor replaces and which it
    // takes over.
    e.apply(scheduleFrom(R"({"enabled": true,
        "windows": [{"start": "08:00:00", "stop": "18:00", "days": [1,2,3,4,5,6,7]}],
        "trigger": {"type": "sometimes", "times": ["8:00", "08:00", "7:30:15"], "catchUp": false, "minRunSeconds": 90},
        "measureMode": "Cruise", "roundRobinInterval": 8,
        "sleep": {"enabled": true, "wakeEarlySeconds": 240, "minSeconds": 600, "delaySeconds": 5}})"),
        std::nullopt, false);
    EXPECT_TRUE(e.enabled);
    // 08:00:00 to 18:00 on days 1 to 7 still matches the preset: the zero seconds do not matter,
    // and all seven days mean the same as no day list.
    EXPECT_EQ(e.windowPreset, WindowPreset::daytime);
    EXPECT_EQ(e.triggerType, MeasureScheduleTriggerType::continuous) << "an unknown trigger reads as continuous";
    EXPECT_EQ(e.measureMode, MeasureScheduleMode::sync) << "a fixed model never measures in cruise mode";
    EXPECT_TRUE(e.catchUp) << "sleep on means catch-up on";
    EXPECT_EQ(e.intervalMinutes, QStringLiteral("60")) << "no everySeconds shows 60";
    // The trigger has no durationSeconds either, so the field shows 300.
    EXPECT_EQ(e.durationSeconds, QStringLiteral("300"));
    EXPECT_EQ(e.minRunSeconds, QStringLiteral("90"));
    EXPECT_EQ(e.pollingInterval, QStringLiteral("8"));
    EXPECT_EQ(e.wakeEarlySeconds, QStringLiteral("240"));
    // The times are normalised, sorted and freed of duplicates even though the trigger reads as
    // continuous, so they are ready if the type is changed to fixed times.
    EXPECT_EQ(e.fixedTimes, keys({"07:30", "08:00"}));

    // No windows: the whole day, with one draft ready for "customize".
    e.apply(defaultSchedule(true), std::nullopt, true);
    EXPECT_EQ(e.windowPreset, WindowPreset::allDay);
    // Ends the test on a wrong size, because the next line indexes into the list.
    ASSERT_EQ(e.windowDrafts.size(), 1);
    EXPECT_EQ(e.windowDrafts[0], (WindowDraft {QStringLiteral("08:00"), QStringLiteral("18:00"), std::nullopt}));
    EXPECT_EQ(e.measureMode, MeasureScheduleMode::cruise);
}

TEST(ScheduleEditorMapping, PresetsAndIntervalMinutes)
{
    // Uses a new editor for each call, so no preset carries over from the case before. The joined
    // string is a temporary that lives until the whole statement ends, long enough for
    // scheduleFrom to parse it.
    const auto presetOf = [](const char* windows) {
        ScheduleEditor e;
        e.apply(scheduleFrom((std::string(R"({"windows": )") + windows + "}").c_str()), std::nullopt, false);
        return e.windowPreset;
    };
    EXPECT_EQ(presetOf(R"([{"start": "20:00", "stop": "06:00:00"}])"), WindowPreset::night);
    // A preset needs more than matching hours. Daytime hours limited to two days, or the daytime
    // and night windows together, read as custom.
    EXPECT_EQ(presetOf(R"([{"start": "08:00", "stop": "18:00", "days": ["mon", "tue"]}])"), WindowPreset::custom);
    EXPECT_EQ(presetOf(R"([{"start": "08:00", "stop": "18:00"}, {"start": "20:00", "stop": "06:00"}])"),
        WindowPreset::custom);
    EXPECT_EQ(presetOf(R"([{"start": "09:00", "stop": "18:00"}])"), WindowPreset::custom);

    // Seconds are rounded to the nearest minute with halves going up, then held within 1 to 1440:
    // 90 is 1.5 minutes and shows 2, 150 is 2.5 and shows 3, and 86460 is 1441 and shows 1440. 20
    // and 29 round to 0 and are raised to 1, as are zero and negative values.
    const std::pair<std::int64_t, const char*> minutes[]
        = {{90, "2"}, {30, "1"}, {20, "1"}, {29, "1"}, {150, "3"}, {86'460, "1440"}, {0, "1"}, {-600, "1"}};
    for (const auto& [seconds, text] : minutes) {
        EXPECT_EQ(secondsToMinutesText(seconds), QString::fromLatin1(text)) << seconds;
    }
}

TEST(ScheduleEditorMapping, BuildsTheScheduleToSend)
{
    ScheduleEditor e = ScheduleEditor::initial(false);
    e.enabled = true;
    e.triggerType = MeasureScheduleTriggerType::interval;
    e.intervalMinutes = QStringLiteral("15");
    e.durationSeconds = QStringLiteral("120");
    e.catchUp = false;
    e.sleepEnabled = true; // catch-up goes out on
    e.pollingInterval = QStringLiteral("oops"); // hidden outside RoundRobin: read leniently
    e.windowPreset = WindowPreset::daytime;
    MeasureSchedule s = e.build(false);
    const Json json = s.toJson();
    // The whole text is compared, so a change in key order, in which keys are present or in a
    // default fails here. 15 minutes go out as 900 seconds, the unreadable polling text as 5, and
    // the daytime preset as one window without a days key.
    EXPECT_EQ(json.dump(),
        R"({"enabled":true,"windows":[{"start":"08:00","stop":"18:00"}],"trigger":{"type":"interval","everySeconds":900,)"
        R"("times":[],"durationSeconds":120,"catchUp":true,"minRunSeconds":60},"measureMode":"Sync",)"
        R"("roundRobinInterval":5,"sleep":{"enabled":true,"wakeEarlySeconds":180,"minSeconds":300,"delaySeconds":3}})");

    // Fixed times: normalised times and the duration, no everySeconds; continuous: neither.
    e.triggerType = MeasureScheduleTriggerType::times;
    e.fixedTimes = keys({"12:00", "06:30"});
    s = e.build(false);
    EXPECT_EQ(s.trigger.times, keys({"06:30", "12:00"}));
    // The editor still holds the interval text of 15, so it is the trigger type that keeps
    // everySeconds out of the result.
    EXPECT_EQ(s.trigger.everySeconds, std::nullopt);
    EXPECT_EQ(s.trigger.durationSeconds, 120);
    e.triggerType = MeasureScheduleTriggerType::continuous;
    s = e.build(false);
    EXPECT_EQ(s.trigger.everySeconds, std::nullopt);
    EXPECT_EQ(s.trigger.durationSeconds, std::nullopt);
    EXPECT_TRUE(s.trigger.times.isEmpty());
    // A rotatable model always sends Cruise.
    e.measureMode = MeasureScheduleMode::roundRobin;
    // The mode set just above is RoundRobin. The argument of build overrides it, whatever the
    // editor holds.
    EXPECT_EQ(e.build(true).measureMode, MeasureScheduleMode::cruise);

    // Custom windows: only complete ones, times as typed, 1..6 days as a list.
    e.windowPreset = WindowPreset::custom;
    // The first draft has all seven days, which go out as no days key. The second is left out
    // because its stop cannot be read. The third keeps its list, since mid(0, 6) is mon to sat.
    e.windowDrafts = {WindowDraft {QStringLiteral("7:00"), QStringLiteral("9:30:00"), dayKeys()},
        WindowDraft {QStringLiteral("10:00"), QStringLiteral("bad"), std::nullopt},
        WindowDraft {QStringLiteral("20:00"), QStringLiteral("06:00"), dayKeys().mid(0, 6)}};
    const QList<MeasureScheduleWindow> windows = e.build(false).windows;
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0].toJson().dump(), R"({"start":"7:00","stop":"9:30:00"})");
    EXPECT_EQ(
        windows[1].toJson().dump(), R"({"start":"20:00","stop":"06:00","days":["mon","tue","wed","thu","fri","sat"]})");
}

TEST(ScheduleEditorMapping, ARoundTripKeepsWhatTheDeviceHeld)
{
    // The round trip is exact because nothing here meets a rule that rewrites values: the model is
    // fixed and the mode is not cruise, sleep is off so catch-up may stay off, and the times are
    // already sorted and normalised. A times trigger goes out without everySeconds, so adding that
    // key here would break the equality.
    const MeasureSchedule original = scheduleFrom(R"({"enabled": true,
        "windows": [{"start": "06:00", "stop": "22:00", "days": ["mon", "wed"]}],
        "trigger": {"type": "times", "times": ["06:30", "18:00"], "durationSeconds": 240, "catchUp": false,
                    "minRunSeconds": 30},
        "measureMode": "RoundRobin", "roundRobinInterval": 12,
        "sleep": {"enabled": false, "wakeEarlySeconds": 100, "minSeconds": 400, "delaySeconds": 7}})");
    ScheduleEditor e;
    e.apply(original, std::nullopt, false);
    EXPECT_EQ(e.build(false), original);
}

TEST(ScheduleEditorFields, ShownFieldsAndTheirLimits)
{
    ScheduleEditor e;
    // A default editor is continuous with sleep off, and the fields it shows start with valid
    // texts.
    EXPECT_TRUE(e.invalidShownFields().isEmpty());
    e.intervalMinutes = QStringLiteral("0"); // hidden while continuous
    e.delaySeconds.clear(); // hidden while sleep is off
    // Hidden fields are not checked, so a bad value in one is reported only once its part of the
    // editor is shown.
    EXPECT_TRUE(e.invalidShownFields().isEmpty());
    e.triggerType = MeasureScheduleTriggerType::interval;
    e.setSleepEnabled(true);
    // The comparison depends on order: the interval field comes before the delay field.
    EXPECT_EQ(
        e.invalidShownFields(), (QList<ScheduleField> {ScheduleField::intervalMinutes, ScheduleField::delaySeconds}));
    // A full day of 1440 minutes is still allowed, and a delay may be 0 although it may not be
    // empty.
    e.intervalMinutes = QStringLiteral("1440");
    e.delaySeconds = QStringLiteral("0");
    EXPECT_TRUE(e.invalidShownFields().isEmpty());
    EXPECT_FALSE(e.shows(ScheduleField::pollingInterval));
    e.measureMode = MeasureScheduleMode::roundRobin;
    EXPECT_TRUE(e.shows(ScheduleField::pollingInterval));
    // Each field has its own limits: 3601 is too much for the polling interval, while 65535 is
    // fine for the minimum sleep.
    EXPECT_FALSE(inRange(QStringLiteral("3601"), scheduleFieldRange(ScheduleField::pollingInterval)));
    EXPECT_TRUE(inRange(QStringLiteral("65535"), scheduleFieldRange(ScheduleField::minSleepSeconds)));
    EXPECT_FALSE(inRange(QStringLiteral("86401"), scheduleFieldRange(ScheduleField::durationSeconds)));
}

TEST(ScheduleEditorEdits, WindowsDaysTimesAndSleep)
{
    ScheduleEditor e;
    e.choosePreset(WindowPreset::custom);
    ASSERT_EQ(e.windowDrafts.size(), 1) << "customize with no drafts adds one";
    // A single draft cannot be deleted, so the custom list keeps at least one window.
    EXPECT_FALSE(e.canDeleteWindow());
    // The loop ends only because canAddWindow turns false at kMaxWindows.
    while (e.canAddWindow()) {
        e.addWindow();
    }
    EXPECT_EQ(e.windowDrafts.size(), kMaxWindows);

    // The last selected day stays; Sunday off all seven leaves Monday to Saturday.
    e.toggleDay(0, QStringLiteral("sun"));
    EXPECT_EQ(e.windowDrafts[0].days, dayKeys().mid(0, 6));
    // mid(1, 5) is tue to sat, so these five toggles leave mon alone. The toggle after them would
    // empty the list and is therefore ignored.
    for (const QString& d : dayKeys().mid(1, 5)) {
        e.toggleDay(0, d);
    }
    EXPECT_EQ(e.windowDrafts[0].days, keys({"mon"}));
    e.toggleDay(0, QStringLiteral("mon"));
    EXPECT_EQ(e.windowDrafts[0].days, keys({"mon"}));

    e.addFixedTime(QStringLiteral("12:00"));
    // A repeated time and an unreadable one are both dropped, and the list stays as it was.
    e.addFixedTime(QStringLiteral("12:00"));
    e.addFixedTime(QStringLiteral("nonsense"));
    EXPECT_EQ(e.fixedTimes, keys({"12:00"}));
    // Offers 288 times, one for each five minutes from 0:00 to 23:55, so the list must stop
    // growing at kMaxFixedTimes. The minutes are padded to two digits because a text such as 8:0
    // is refused, while a one-digit hour is accepted.
    for (int m = 0; m < 24 * 60; m += 5) {
        e.addFixedTime(QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(e.fixedTimes.size(), kMaxFixedTimes);

    e.catchUp = false;
    e.setSleepEnabled(true);
    EXPECT_TRUE(e.catchUp);
    e.catchUp = false;
    e.setSleepEnabled(false);
    EXPECT_FALSE(e.catchUp) << "switching sleep off leaves catch-up";
}

TEST(ScheduleEditorEdits, SaveNeedsAWindowOrAFixedTime)
{
    ScheduleEditor e;
    e.windowPreset = WindowPreset::custom;
    // The start cannot be read, so build leaves this draft out and the custom preset ends up with
    // no window to send.
    e.windowDrafts = {WindowDraft {QStringLiteral("bad"), QStringLiteral("10:00"), std::nullopt}};
    EXPECT_EQ(e.saveBlock(e.build(false)), ScheduleSaveBlock::noWindow);
    // The night preset brings its own window, which clears the first block and lets the missing
    // fixed time show.
    e.windowPreset = WindowPreset::night;
    e.triggerType = MeasureScheduleTriggerType::times;
    EXPECT_EQ(e.saveBlock(e.build(false)), ScheduleSaveBlock::noFixedTime);
    e.addFixedTime(QStringLiteral("06:00"));
    EXPECT_EQ(e.saveBlock(e.build(false)), std::nullopt);
}

TEST(ScheduleReplies, SuccessByCodeOrMessage)
{
    // Either half is enough: a trimmed code of 0 or 200, or the trimmed message Success even
    // beside code 500. A 201 with the message ok is no success, and neither are two empty texts.
    const std::tuple<const char*, const char*, bool> cases[] = {{" 0 ", "", true}, {"200", "whatever", true},
        {"500", " Success ", true}, {"500", "error", false}, {"", "", false}, {"201", "ok", false}};
    for (const auto& [code, msg, ok] : cases) {
        EXPECT_EQ(isScheduleReplySuccess(QString::fromLatin1(code), QString::fromLatin1(msg)), ok) << code << msg;
    }
}
