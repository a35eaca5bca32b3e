/*
 * Covers the measuring schedule, its status and the reply that carries both. Schedule reading is
 * lenient about what is missing, as absent or null keys take defaults, but strict about wrong
 * types, which fail with the full path of the key. Replies come in two shapes, with schedule and
 * status either under "data" or at the top level, and fromRpcJson brings both into the same
 * record. Stored device replies check the real shapes, and tables of short JSON texts check single
 * rules.
 */
#include "model/measure_schedule.h"
#include "model/measure_schedule_response.h"

#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

TEST(MeasureScheduleTest, EmptyObjectReadsDefaultsAndWritesAllKeys)
{
    const MeasureSchedule s = MeasureSchedule::fromJson(J("{}"));
    EXPECT_EQ(s, MeasureSchedule());
    // Defaults are written out in full, but the unset everySeconds and durationSeconds of the
    // trigger are left out instead of being written as null.
    EXPECT_JSON_TEXT(s.toJson(), R"({"enabled": true, "windows": [], "trigger": {"type": "continuous", "times": [],
        "catchUp": true, "minRunSeconds": 60}, "measureMode": "Sync", "roundRobinInterval": 5,
        "sleep": {"enabled": false, "wakeEarlySeconds": 180, "minSeconds": 300, "delaySeconds": 3}})");
    // Null in place of a whole section means the same as leaving it out: the section gets its
    // defaults.
    EXPECT_EQ(MeasureSchedule::fromJson(J(R"({"enabled": null, "windows": null, "trigger": null, "sleep": null})")),
        MeasureSchedule());
}

TEST(MeasureScheduleTest, DeviceRepliesRoundTrip)
{
    const Json nested = testsupport::readTestJson("device/get_measure_schedule.json");
    const MeasureScheduleResponse r = MeasureScheduleResponse::fromRpcJson(nested);
    EXPECT_EQ(r.code, QStringLiteral("200"));
    EXPECT_EQ(r.data.schedule.measureMode, MeasureScheduleMode::roundRobin);
    EXPECT_EQ(r.data.schedule.trigger.everySeconds, 3600);
    ASSERT_EQ(r.data.schedule.windows.size(), 3);
    // A window without days keeps that state as an unset optional, so writing it back does not
    // invent a list.
    EXPECT_FALSE(r.data.schedule.windows[1].days.has_value());
    EXPECT_EQ(r.data.status.nextStartAt, QStringLiteral("2025-03-07 10:00:00"));
    EXPECT_SAME_JSON(r.toJson(), nested);

    // This reply has schedule and status at the top level, next to code and msg.
    const Json flat = testsupport::readTestJson("device/set_measure_schedule_flat.json");
    const MeasureScheduleResponse f = MeasureScheduleResponse::fromRpcJson(flat);
    EXPECT_EQ(f.code, QStringLiteral("0"));
    EXPECT_EQ(f.msg, QStringLiteral("ok"));
    EXPECT_EQ(f.data.schedule.measureMode, MeasureScheduleMode::cruise);
    EXPECT_EQ(f.data.schedule.trigger.times, (QList<QString> {"08:00", "12:00", "17:30"}));
    // The two parts are compared one by one because the record keeps them under data, while this
    // reply has them at the top.
    EXPECT_SAME_JSON(f.data.schedule.toJson(), flat["schedule"]);
    EXPECT_SAME_JSON(f.data.status.toJson(), flat["status"]);
}

TEST(MeasureScheduleTest, FieldRules)
{
    struct Case {
        const char* json;
        // Each row brings its own test of the record read, next to the key whose written form is
        // checked.
        std::function<bool(const MeasureSchedule&)> check;
        const char* written; // key of the written form to compare, or null
        const char* writtenValue;
    };
    // Mode and trigger names are case-sensitive: "sync" and "Interval" read as unknown, and so
    // does the number 2, without failing the read. Null instead gives the default mode, written as
    // "Sync". An unknown value is written as "unknown", so the original text is lost. The interval
    // 7.9 is truncated to 7. Entries in days are kept as they came, so 1, "sat" and 2.0 can share
    // one list.
    const Case cases[] = {
        {R"({"measureMode": "sync"})", [](auto& s) { return s.measureMode == MeasureScheduleMode::unknown; },
            "measureMode", R"("unknown")"},
        {R"({"measureMode": 2})", [](auto& s) { return s.measureMode == MeasureScheduleMode::unknown; }, "measureMode",
            R"("unknown")"},
        {R"({"measureMode": null})", [](auto& s) { return s.measureMode == MeasureScheduleMode::sync; }, "measureMode",
            R"("Sync")"},
        {R"({"roundRobinInterval": 7.9})", [](auto& s) { return s.roundRobinInterval == 7; }, "roundRobinInterval",
            "7"},
        {R"({"trigger": {"type": "interval", "everySeconds": 3600, "durationSeconds": 300}})",
            [](auto& s) { return s.trigger.catchUp && s.trigger.minRunSeconds == 60; }, "trigger",
            R"({"type": "interval", "everySeconds": 3600, "times": [], "durationSeconds": 300, "catchUp": true,
             "minRunSeconds": 60})"},
        {R"({"trigger": {"type": "Interval"}})",
            [](auto& s) { return s.trigger.type == MeasureScheduleTriggerType::unknown; }, "trigger",
            R"({"type": "unknown", "times": [], "catchUp": true, "minRunSeconds": 60})"},
        {R"({"windows": [{"start": "20:00", "stop": "06:00"}]})", [](auto& s) { return !s.windows[0].days; }, "windows",
            R"([{"start": "20:00", "stop": "06:00"}])"},
        {R"({"windows": [{"start": "08:00", "stop": "09:00", "days": [1, "sat", 2.0]}]})",
            [](auto& s) { return s.windows[0].days->size() == 3; }, "windows",
            R"([{"start": "08:00", "stop": "09:00", "days": [1, "sat", 2.0]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const MeasureSchedule s = MeasureSchedule::fromJson(J(c.json));
        EXPECT_TRUE(c.check(s));
        // Only the named key is compared, so the rows need not repeat the defaults of all the
        // others.
        EXPECT_SAME_JSON(s.toJson()[c.written], J(c.writtenValue));
    }
}

TEST(MeasureScheduleTest, StatusDefaultsWriteNulls)
{
    const MeasureScheduleStatus s = MeasureScheduleStatus::fromJson(J("{}"));
    EXPECT_EQ(s, MeasureScheduleStatus());
    // Unlike the trigger's unset keys, lastRunKey and nextStartAt are written as explicit nulls
    // when they have no value.
    EXPECT_JSON_TEXT(s.toJson(), R"({"configured": false, "enabled": false, "manualPaused": false,
        "runningBySchedule": false, "measuring": false, "lastRunKey": null, "nextStartAt": null,
        "timezone": "Asia/Shanghai", "timeTrusted": true})");
}

TEST(MeasureScheduleTest, ReadFailuresNameTheKey)
{
    // Values are not converted between types: "7" is no number, 1 is no boolean and true is no
    // number. Lists and nested objects add their index or key to the path, so a 9 in second place
    // among the times is reported as trigger.times[1].
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"roundRobinInterval": "7"})", "MeasureSchedule.roundRobinInterval"},
        {R"({"enabled": "true"})", "MeasureSchedule.enabled"},
        {R"({"windows": [{"start": "08:00"}]})", "MeasureSchedule.windows[0].stop"},
        {R"({"windows": [{"start": "08:00", "stop": "09:00", "days": "mon"}]})", "MeasureSchedule.windows[0].days"},
        {R"({"windows": {}})", "MeasureSchedule.windows"},
        {R"({"windows": [5]})", "MeasureSchedule.windows[0]"},
        {R"({"trigger": {"times": ["08:00", 9]}})", "MeasureSchedule.trigger.times[1]"},
        {R"({"trigger": {"catchUp": 1}})", "MeasureSchedule.trigger.catchUp"},
        {R"({"trigger": []})", "MeasureSchedule.trigger"},
        {R"({"sleep": {"minSeconds": true}})", "MeasureSchedule.sleep.minSeconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectReadError([&] { MeasureSchedule::fromJson(J(c.json)); }, c.path);
    }
}

TEST(MeasureScheduleResponseTest, FromRpcJsonForms)
{
    const MeasureScheduleResponse nested = MeasureScheduleResponse::fromRpcJson(
        J(R"({"code": "200", "msg": "success", "data": {"schedule": {}, "status": {}}})"));
    // Empty schedule and status objects are enough for the nested form; their contents come from
    // the defaults.
    EXPECT_EQ(nested.data, MeasureScheduleResponseData());

    // In the flat form code and msg may be missing and are then filled with "200" and "success",
    // so a bare schedule and status read as a successful reply.
    const MeasureScheduleResponse flat = MeasureScheduleResponse::fromRpcJson(J(R"({"schedule": {}, "status": {}})"));
    EXPECT_EQ(flat.code, QStringLiteral("200"));
    EXPECT_EQ(flat.msg, QStringLiteral("success"));

    // The flat form also takes a numeric code and turns it into text, 0 becoming "0".
    EXPECT_EQ(MeasureScheduleResponse::fromRpcJson(J(R"({"code": 0, "msg": "ok", "schedule": {}, "status": {}})")).code,
        QStringLiteral("0"));
    // "data" that is not the nested form: the flat form is read from the top level
    EXPECT_EQ(MeasureScheduleResponse::fromRpcJson(
                  J(R"({"code": null, "data": {"schedule": {}}, "schedule": {"enabled": false}, "status": {}})"))
                  .data.schedule.enabled,
        false);

    // The nested form is stricter than the flat one: code must be a string and msg must be
    // present. A reply such as code "500" with no schedule anywhere is treated as flat and fails
    // on the missing schedule, so callers get a read error and not a record holding that code.
    // Paths include "data" only when the nested form was chosen.
    const struct {
        const char* json;
        const char* path;
    } failures[] = {
        {R"({"code": 200, "msg": "success", "data": {"schedule": {}, "status": {}}})", "MeasureScheduleResponse.code"},
        {R"({"code": "200", "data": {"schedule": {}, "status": {}}})", "MeasureScheduleResponse.msg"},
        {R"({"code": "500", "msg": "busy"})", "MeasureScheduleResponse.schedule"},
        {R"({"code": "200", "msg": "success", "data": {"schedule": {"enabled": 1}, "status": {}}})",
            "MeasureScheduleResponse.data.schedule.enabled"},
        {R"({"schedule": {}, "status": []})", "MeasureScheduleResponse.status"},
        {R"([])", "MeasureScheduleResponse"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.json);
        expectReadError([&] { MeasureScheduleResponse::fromRpcJson(J(c.json)); }, c.path);
    }
}

TEST(MeasureScheduleTest, TextForm)
{
    EXPECT_EQ(MeasureScheduleSleep().toString(),
        QStringLiteral("MeasureScheduleSleep(enabled: false, wakeEarlySeconds: 180, minSeconds: 300, "
                       "delaySeconds: 3)"));
    // Text output shows the enumerator name, sync, and not the JSON spelling "Sync".
    EXPECT_TRUE(MeasureSchedule().toString().contains(QStringLiteral("measureMode: MeasureScheduleMode.sync")));
    // Days hold free JSON values, so the number and the string mix in one list. The string prints
    // with its quotes there, while start and stop print without.
    MeasureScheduleWindow w {QStringLiteral("08:00"), QStringLiteral("09:00"),
        QList<JsonValue> {JsonValue(J("1")), JsonValue(J(R"("sat")"))}};
    EXPECT_EQ(w.toString(), QStringLiteral(R"(MeasureScheduleWindow(start: 08:00, stop: 09:00, days: [1, "sat"]))"));
}

} // namespace
