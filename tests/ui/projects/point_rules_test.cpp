// The monitoring-point rules without a display or a platform: metrics shown, history
// ranges, point keys, value reading, history series and the live buffers, and the data
// page's controls (selection row, labels, custom range, metric picker, chart colours and
// time format, point picker).
#include "core/json.h"
#include "support/log_lines.h"
#include "ui/projects/logic/point_detail_rules.h"
#include "ui/projects/logic/point_editor_rules.h"
#include "ui/projects/logic/point_telemetry_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using namespace pointdata;

namespace {

// Fields are stored just as given, blanks and padding included, because several tests below check
// that the rules do the trimming and skipping themselves.
MonitoringPoint point(const QString& id, const QString& label, QStringList fields = {})
{
    MonitoringPoint p;
    p.id = AssetId(id);
    p.label = label;
    p.fields = std::move(fields);
    return p;
}

} // namespace

TEST(PointTelemetryRulesTest, metricShownFollowsTheSelection)
{
    // Point A offers one blank field and a padded one, B an unpadded copy of the same metric. The
    // blank is skipped and " dispX " is trimmed, so the two spellings fall together and two
    // metrics remain.
    const std::vector<MonitoringPoint> points = {point("a", "A", {" ", " dispX "}), point("b", "B", {"tilt", "dispX"})};
    EXPECT_EQ(availableMetrics(points), (std::set<QString> {"dispX", "tilt"}));
    // The wanted name is trimmed before it is looked up, so padding alone does not make a choice
    // count as gone.
    EXPECT_EQ(resolveMetric(QString(" tilt "), points), "tilt");
    // A metric the points no longer offer gives way to the first point's first metric.
    EXPECT_EQ(resolveMetric(QString("gone"), points), "dispX");
    // The fallback goes by the order of the point's own fields, not by the sorted set: B lists
    // "tilt" first, while the set would begin with "dispX".
    EXPECT_EQ(resolveMetric(std::nullopt, {points[1]}), "tilt");
    // Without points, or with nothing but blank fields, there is no metric at all, even when one
    // was asked for.
    EXPECT_EQ(resolveMetric(QString("tilt"), {}), std::nullopt);
    EXPECT_EQ(resolveMetric(std::nullopt, {point("c", "C", {"", "  "})}), std::nullopt);
}

// A preset counts today as one of its days: at 31 March, "3d" starts on 31 - 2 = 29 March and
// "90d" goes back 89 days to 1 January. An unknown preset is treated as "3d".
TEST(PointTelemetryRulesTest, historyRangesStartAtLocalMidnight)
{
    const QDateTime now(QDate(2025, 3, 31), QTime(10, 0));
    // The custom start is passed along with each preset as well. It matches none of the expected
    // starts, so a preset that used it by mistake would fail here.
    const QDateTime start(QDate(2025, 3, 1), QTime(8, 0));
    struct Case {
        const char* preset;
        QDateTime expectedStart;
    };
    const Case cases[] = {
        {"3d", QDateTime(QDate(2025, 3, 29), QTime(0, 0))},
        {"7d", QDateTime(QDate(2025, 3, 25), QTime(0, 0))},
        {"30d", QDateTime(QDate(2025, 3, 2), QTime(0, 0))},
        {"90d", QDateTime(QDate(2025, 1, 1), QTime(0, 0))},
        {"other", QDateTime(QDate(2025, 3, 29), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const auto range = historyRange(c.preset, start, now, now);
        // The expected starts are local dates, not fixed epoch numbers, so the test is not tied to
        // the time zone of the machine it runs on.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(range.startTs), c.expectedStart);
        EXPECT_EQ(range.endTs, now.toMSecsSinceEpoch());
    }
    // A custom range is ordered; equal times give an empty range.
    const auto custom = historyRange("custom", now, start, now);
    // The two times were handed over the wrong way round, the later one as the start, and come
    // back swapped.
    EXPECT_EQ(custom, (TelemetryQueryParams {start.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()}));
    EXPECT_FALSE(custom.isWithinOneDay());
    const auto empty = historyRange("custom", now, now, now);
    EXPECT_EQ(empty.startTs, empty.endTs);
    // The one-day limit is inclusive: 86400000 ms is exactly 24 hours and passes, and one
    // millisecond more does not. The chart's time format changes at the same length.
    EXPECT_TRUE((TelemetryQueryParams {0, 86400000}).isWithinOneDay());
    EXPECT_FALSE((TelemetryQueryParams {0, 86400001}).isWithinOneDay());
}

// A label that is unique in the selection is its own key. A shared label gets the first 8
// characters of the point's id in brackets, and an id shorter than that is used whole, as "abc" is
// here.
TEST(PointTelemetryRulesTest, pointsOfTheSameLabelAreToldApartByTheirIds)
{
    const std::vector<MonitoringPoint> selected = {point("0123456789ab", "P1"), point("abc", "P1"), point("x", "P2")};
    EXPECT_EQ(uniquePointKey(selected[0], selected), "P1 (01234567)");
    EXPECT_EQ(uniquePointKey(selected[1], selected), "P1 (abc)");
    EXPECT_EQ(uniquePointKey(selected[2], selected), "P2");
}

// Booleans count as 1 and 0, also when written as text, and number text may have spaces around it.
// "nan" and "1e999" could be parsed as floating point but give no finite number, so they are
// refused like plain words, null and objects.
TEST(PointTelemetryRulesTest, numericValues)
{
    struct Case {
        Json value;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {Json(3), 3.0},
        {Json(2.5), 2.5},
        {Json(true), 1.0},
        {Json(false), 0.0},
        {Json("true"), 1.0},
        {Json("false"), 0.0},
        {Json(" 4.25 "), 4.25},
        {Json("abc"), std::nullopt},
        {Json("nan"), std::nullopt},
        {Json("1e999"), std::nullopt},
        {Json(), std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dumpJson(c.value));
        EXPECT_EQ(parseNumericValue(c.value), c.expected);
    }
    // Values already typed by the platform go through a separate overload, which has to agree with
    // the JSON one on text, booleans and integers.
    EXPECT_EQ(parseNumericValue(KvValue(QString("7"))), 7.0);
    EXPECT_EQ(parseNumericValue(KvValue(true)), 1.0);
    EXPECT_EQ(parseNumericValue(KvValue(std::int64_t(-2))), -2.0);
}

// The entries arrive newest first and mixed. The reading at 250 belongs to another metric and the
// text at 300 is not a number, so both are left out. The remaining two are turned round to run
// from 100 to 200, with true read as 1.
TEST(PointTelemetryRulesTest, historySeriesKeepsTheMetricsNumbersOldestFirst)
{
    const std::vector<TsKvEntry> newestFirst = {
        {300, StringDataEntry("disp", "x")},
        {200, DoubleDataEntry("disp", 2.0)},
        {250, DoubleDataEntry("tilt", 9.0)},
        {100, BooleanDataEntry("disp", true)},
    };
    const auto series = historySeries(newestFirst, "disp", "P1");
    EXPECT_EQ(series, (std::vector<TelemetryPoint> {{100, 1.0, "P1"}, {200, 2.0, "P1"}}));
}

TEST(PointTelemetryRulesTest, liveBuffersKeepTheNewestValuesAndFilterByWindow)
{
    LiveBuffers buffers;
    // The result tells whether anything was added: an empty batch and a batch without one readable
    // number both give false.
    EXPECT_FALSE(buffers.append("p", "P", {}));
    EXPECT_FALSE(buffers.append("p", "P", {{1, Json("abc")}}));
    std::vector<std::pair<std::int64_t, Json>> many;
    // Five values more than the buffer holds. The oldest five, 0 to 4, are pushed out, so the
    // buffer runs from 5 to 3004, which is 3000 values.
    for (int i = 0; i < 3005; ++i) {
        many.emplace_back(i, Json(i));
    }
    EXPECT_TRUE(buffers.append("p", "P", many));
    EXPECT_EQ(buffers.size("p"), LiveBuffers::kLiveBufferLimit);
    // The latest mode sets no time window, so passing 0 as the current time does not hide values
    // with later timestamps.
    const auto all = buffers.filtered(RealtimeMode::latest, 0);
    EXPECT_EQ(all.at("p").front().ts, 5);
    EXPECT_EQ(all.at("p").back().ts, 3004);

    LiveBuffers window;
    const std::int64_t now = 1000000;
    // The values sit on the window edges. The one exactly 180000 ms old still belongs to the three
    // minutes, which gives 3 values. The one 60001 ms old is a single millisecond too old for the
    // last minute, which leaves only the value at now.
    window.append("p", "P", {{now - 200000, Json(1)}, {now - 180000, Json(2)}, {now - 60001, Json(3)}, {now, Json(4)}});
    EXPECT_EQ(window.filtered(RealtimeMode::latest, now).at("p").size(), 4u);
    EXPECT_EQ(window.filtered(RealtimeMode::last3Min, now).at("p").size(), 3u);
    EXPECT_EQ(window.filtered(RealtimeMode::last1Min, now).at("p").size(), 1u);
}

TEST(PointEditorRulesTest, enabledMetricsFollowTheDictionaryAndTheirDeviceTypes)
{
    // When no types are given the metadata stays unset, which is different from an empty list of
    // types.
    const auto option = [](const char* code, bool enabled, std::optional<QStringList> types) {
        SysDictOption o;
        o.code = code;
        o.enabled = enabled;
        if (types) {
            o.metadata = SysDictOption::Metadata {types};
        }
        return o;
    };
    // The code " dy " is trimmed, so the later "dy" is the same metric: it keeps its first place,
    // gains TILT and is not listed twice under M4R. The disabled "off" is left out everywhere.
    // "tmp" names no device types, so it appears among all metrics but not under M4R or TILT.
    const EnabledMetrics result = enabledMetrics({
        option(" dy ", true, QStringList {"M4R", "GNSS"}),
        option("dx", true, QStringList {"M4R"}),
        option("off", false, QStringList {"M4R"}),
        option("dy", true, QStringList {"M4R", "TILT"}), // a later option of a code adds types only
        option("tmp", true, std::nullopt),
    });
    EXPECT_EQ(result.metrics, (std::vector<ThresholdMetric> {{"dy", "dy"}, {"dx", "dx"}, {"tmp", "tmp"}}));
    EXPECT_EQ(result.byDeviceType.at("M4R"), (std::vector<ThresholdMetric> {{"dy", "dy"}, {"dx", "dx"}}));
    EXPECT_EQ(result.byDeviceType.at("TILT"), (std::vector<ThresholdMetric> {{"dy", "dy"}}));
    // The ticked codes only act as a filter on the dictionary's list. That is why "gone", which
    // the dictionary does not offer, drops out without an error.
    EXPECT_EQ(orderedMetricCodes(result.byDeviceType.at("M4R"), {"dx", "dy", "gone"}), (QStringList {"dy", "dx"}))
        << "dictionary order, not the order ticked";
}

// Coordinates are held between 0 and 100 and rounded to two decimals, so 12.345 becomes 12.35 and
// 150 becomes 100. A missing x reads as 10. A marker may also be a text that holds the JSON
// object; any other kind of value is logged and gives no marker.
TEST(PointEditorRulesTest, markersAreClampedAndRoundedAndABadCoordinateFailsTheLoad)
{
    struct Case {
        const char* json;
        std::optional<std::pair<double, double>> expected;
        const char* logLine; // logged for a marker of another kind, else null
    };
    const Case cases[] = {
        {R"({"x": 12.345, "y": 0.005})", std::make_pair(12.35, 0.01), nullptr},
        {R"({"x": -3, "y": 150})", std::make_pair(0.0, 100.0), nullptr},
        {R"({"y": 20})", std::make_pair(10.0, 20.0), nullptr},
        {R"("{\"x\": 1, \"y\": 2}")", std::make_pair(1.0, 2.0), nullptr},
        {R"("not json")", std::nullopt, "监测点(pt-1) floorPlanMarker 格式错误: string"},
        {R"([1, 2])", std::nullopt, "监测点(pt-1) floorPlanMarker 格式错误: array"},
        {R"(7)", std::nullopt, "监测点(pt-1) floorPlanMarker 格式错误: number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The log is shared and keeps growing, so its length is noted first and only the lines
        // added by this one call are compared.
        const int before = static_cast<int>(testsupport::logLines(LogLevel::debug).size());
        EXPECT_EQ(readPointMarker(parseJson(std::string(c.json)), QStringLiteral("pt-1")), c.expected);
        const QStringList lines = testsupport::logLines(LogLevel::debug).mid(before);
        if (c.logLine) {
            EXPECT_EQ(lines, QStringList {QString::fromUtf8(c.logLine)});
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        }
    }
    // An object whose coordinate is not a number is handled differently from a marker of the wrong
    // kind: it throws, so the caller cannot go on as if the point simply had no marker.
    EXPECT_THROW(
        readPointMarker(parseJson(std::string(R"({"x": "5", "y": 1})")), QStringLiteral("pt-1")), JsonReadError);
    // Spaces are trimmed but case counts. Whatever is not exactly "Global" after trimming, an
    // empty text included, falls back to "Local".
    EXPECT_EQ(readCoordinateSystem(" Global "), "Global");
    EXPECT_EQ(readCoordinateSystem("global"), "Local");
    EXPECT_EQ(readCoordinateSystem(""), "Local");
}

TEST(PointEditorRulesTest, deviceTargetsInTheirThreeFormsAndTheBindingKey)
{
    const char* list = R"([{"targetId": "b2"}, 7, {"targetId": " A1 "}])";
    // The same list is given as an array, as a text holding that array, and as an object with the
    // array under "targets". All three have to give the same result.
    for (const Json& value :
        {parseJson(std::string(list)), Json(list), Json {{"targets", parseJson(std::string(list))}}}) {
        SCOPED_TRACE(dumpJson(value));
        const auto targets = readDeviceTargets(value, QStringLiteral("cam"));
        ASSERT_EQ(targets.size(), 2u) << "an element that is not an object is dropped";
        // The targets come back in order of their ids, not in list order, since "b2" stood first.
        // The id keeps its spaces, so code that compares ids has to allow for them.
        EXPECT_EQ(targets[0].targetId, " A1 ");
        EXPECT_EQ(targets[1].targetId, "b2");
    }
    // The device type is accepted in lower case and with spaces around it.
    EXPECT_TRUE(isCameraDevice(" m4r "));
    EXPECT_FALSE(isCameraDevice("GNSS"));

    // The key is read from the binding's channel and trimmed. A binding that has only a device, or
    // no binding at all, gives an empty key and not an error.
    EXPECT_EQ(bindingTargetKey(parseJson(std::string(R"({"channel": {"key": " R2 "}})"))), "R2");
    EXPECT_EQ(bindingTargetKey(parseJson(std::string(R"({"device": {"fields": ["dx"]}})"))), "");
    EXPECT_EQ(bindingTargetKey(Json()), "");
}

// What does not read is logged with the device's name, and gives no targets.
TEST(PointEditorRulesTest, unreadableTargetsAreLoggedWithTheDeviceName)
{
    // The cases fail at different stages: text that does not parse, a value or "targets" member of
    // the wrong kind, and elements that cannot be read. A lone 7 is reported here, although the
    // test above drops the same 7 from a list that also holds objects. A bad transitionRelation
    // costs the whole target, even though its targetId is fine.
    const struct {
        Json value;
        const char* logLine; // the start of the line
    } cases[] = {
        {Json("{oops"), "解析设备(Gate cam)标靶JSON失败: "},
        {Json(5), "解析设备(Gate cam)标靶数据失败: targets字段格式错误(number)"},
        {Json {{"targets", "x"}}, "解析设备(Gate cam)标靶数据失败: targets字段格式错误(string)"},
        {Json::array({7}), "解析设备(Gate cam)标靶失败: "},
        {Json::array({Json {{"targetId", "T1"}, {"transitionRelation", Json::array({"a"})}}}),
            "解析设备(Gate cam)标靶失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dumpJson(c.value));
        const int before = static_cast<int>(testsupport::logLines(LogLevel::debug).size());
        // Unlike the marker reader, which can throw, this one answers every case here with an
        // empty list, so the log line is the only sign that something went wrong.
        EXPECT_TRUE(readDeviceTargets(c.value, QStringLiteral("Gate cam")).empty());
        const QStringList lines = testsupport::logLines(LogLevel::debug).mid(before);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        // Only the beginning is compared, which leaves the detail after the last colon free to
        // change.
        EXPECT_TRUE(lines.first().startsWith(QString::fromUtf8(c.logLine))) << lines.first().toStdString();
    }
}

TEST(PointTelemetryRulesTest, csvRowsComeByTimeThenByPointKey)
{
    // Both series have a value at 200, so the time alone cannot settle the order. The key "a"
    // comes before "b", which gives B at 100, A at 200 and B at 200, though "b" is listed first
    // and its own values are out of order.
    const PointSeries series = {
        {"b", {{200, 2.0, "B"}, {100, 1.5, "B"}}},
        {"a", {{200, 3.0, "A"}}},
    };
    const auto rows = pointCsvRows(series, "dx");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (TelemetryCsvRow {"B", "dx", QDateTime::fromMSecsSinceEpoch(100), 1.5}));
    EXPECT_EQ(rows[1].pointName, "A");
    EXPECT_EQ(rows[2].pointName, "B");
    EXPECT_TRUE(pointCsvRows({}, "dx").isEmpty());
}

TEST(PointDataControlsTest, labelsOfSelectionPresetsAndIntervals)
{
    // The wording for a large selection is handed in as a function of the count, so the rule
    // itself holds no display text.
    const auto many = [](int n) { return QString::number(n) + " monitoring points selected"; };
    const std::vector<MonitoringPoint> four = {point("1", "A"), point("2", "B"), point("3", "C"), point("4", "D")};
    EXPECT_EQ(pointSelectionText({}, "Not selected", many), "Not selected");
    EXPECT_EQ(pointSelectionText({four[0]}, "Not selected", many), "A");
    // Up to three labels are written out and joined. From the fourth point on, the text switches
    // to the count.
    EXPECT_EQ(pointSelectionText({four.begin(), four.begin() + 3}, "Not selected", many), "A、B、C");
    EXPECT_EQ(pointSelectionText(four, "Not selected", many), "4 monitoring points selected");

    const struct {
        const char* key;
        // A preset without a day count of its own, such as "custom" or the unknown "12d", gives 3
        // days, the same fallback that historyRange uses.
        int days;
    } presets[] = {{"3d", 3}, {"7d", 7}, {"30d", 30}, {"90d", 90}, {"custom", 3}, {"12d", 3}};
    for (const auto& p : presets) {
        EXPECT_EQ(presetDays(p.key), p.days) << p.key;
    }

    const struct {
        std::int64_t ms;
        // The flag says whether the number counts days. Days are used only when the length divides
        // evenly: 90'000'000 ms is 25 hours and stays in hours, while 172'800'000 ms is 2 days.
        // Parts of an hour are cut off, so one millisecond less than an hour reads as 0.
        DurationLabel label;
    } durations[] = {
        {7'200'000, {false, 2}},
        {18'000'000, {false, 5}},
        {36'000'000, {false, 10}},
        {43'200'000, {false, 12}},
        {86'400'000, {true, 1}}, // 24 hours read as one day
        {90'000'000, {false, 25}},
        {172'800'000, {true, 2}},
        {3'599'999, {false, 0}},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(durationLabel(d.ms), d.label) << d.ms;
    }
}

// The chosen interval is kept while the range divided by it, in whole numbers, is at most 700.
// Otherwise a longer one is taken: 90 days are 2160 hours, which makes 1080 steps of 2 hours but
// only 432 of 5. A year is 8760 hours, where 12-hour steps would still be 730, so it goes to 24
// hours with 365.
TEST(PointDataControlsTest, anAggregatedReadKeepsWithinThePlatformsIntervalLimit)
{
    constexpr std::int64_t hour = 3'600'000;
    constexpr std::int64_t day = 24 * hour;
    const struct {
        const char* name;
        std::int64_t chosen;
        std::int64_t rangeMs;
        std::int64_t sent;
    } cases[] = {
        {"3 days at 2 hours fit", 2 * hour, 3 * day, 2 * hour},
        {"exactly 700 intervals fit", 2 * hour, 700 * 2 * hour, 2 * hour},
        {"700 and a part still fit", 2 * hour, 700 * 2 * hour + hour, 2 * hour},
        {"701 intervals go to 5 hours", 2 * hour, 701 * 2 * hour, 5 * hour},
        {"90 days at 2 hours (1080) go to 5 hours", 2 * hour, 90 * day, 5 * hour},
        {"90 days at 12 hours are kept", 12 * hour, 90 * day, 12 * hour},
        {"a year at 2 hours goes to 24 hours", 2 * hour, 365 * day, 24 * hour},
        {"700 days fit at 24 hours", 2 * hour, 700 * day, 24 * hour},
        // Past the largest: the range by 700, up to a whole minute (25 h 4 min).
        {"two years go past the largest", 2 * hour, 731 * day, 90'240'000},
        {"an empty range keeps the choice", 2 * hour, 0, 2 * hour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts at the same moment, so only the length of the range differs between
        // them.
        const TelemetryQueryParams range {1'700'000'000'000, 1'700'000'000'000 + c.rangeMs};
        const std::int64_t sent = fittingIntervalMs(c.chosen, range, kIntervalsMs);
        EXPECT_EQ(sent, c.sent);
        // The check divides in whole numbers as the rule does. This is what lets a range of 700
        // intervals and a part through.
        EXPECT_LE(c.rangeMs / sent, kMaxAggregationIntervals);
    }
}

TEST(PointDataControlsTest, aPickedDateKeepsTheRangeInOrder)
{
    // Both ends lie at 09:30, away from midnight, so a side that was moved to the edge of its day
    // can be told from one that was left alone.
    const QDateTime start(QDate(2025, 3, 10), QTime(9, 30));
    const QDateTime end(QDate(2025, 3, 13), QTime(9, 30));
    const QTime dayEnd(23, 59, 59, 999);
    const struct {
        bool isStart;
        QDate picked;
        CustomRange expected;
    } cases[] = {
        // Inside the range: only the picked side moves, to the edge of its day.
        {true, QDate(2025, 3, 11), {QDateTime(QDate(2025, 3, 11), QTime(0, 0)), end}},
        {false, QDate(2025, 3, 12), {start, QDateTime(QDate(2025, 3, 12), dayEnd)}},
        // A start after the end moves the end to the end of the start's day.
        {true, QDate(2025, 3, 20), {QDateTime(QDate(2025, 3, 20), QTime(0, 0)), QDateTime(QDate(2025, 3, 20), dayEnd)}},
        // An end before the start moves the start to the start of the end's day.
        {false, QDate(2025, 3, 1), {QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), dayEnd)}},
        // The start's own day as the end: the start stays.
        {false, QDate(2025, 3, 10), {start, QDateTime(QDate(2025, 3, 10), dayEnd)}},
    };
    for (const auto& c : cases) {
        // Each case begins again from the same start and end, so the picks do not build on one
        // another.
        EXPECT_EQ(pointdata::pickCustomDate({start, end}, c.isStart, c.picked), c.expected)
            << c.isStart << " " << c.picked.toString().toStdString();
    }
}

TEST(PointDataControlsTest, metricPickerChoicesAndStart)
{
    const std::vector<MonitoringPoint> selected
        = {point("1", "A", {"tilt", " DispY "}), point("2", "B", {"dispX", "", "tilt"})};
    // The fields of all selected points are trimmed, blanks are skipped, and "tilt", which both
    // points have, is offered once. "DispY" keeps its capital, as case is ignored only for
    // sorting.
    const QStringList choices = metricChoices(selected);
    EXPECT_EQ(choices, (QStringList {"dispX", "DispY", "tilt"})) << "sorted without regard to case";
    EXPECT_EQ(metricStartIndex(choices, QString("tilt")), 2);
    // A metric that is not on offer, or none at all, starts the picker at the first entry, so the
    // index also fits when the selection has changed.
    EXPECT_EQ(metricStartIndex(choices, QString("gone")), 0);
    EXPECT_EQ(metricStartIndex(choices, std::nullopt), 0);
    EXPECT_TRUE(metricChoices({point("3", "C")}).isEmpty());
}

TEST(PointDataControlsTest, chartColoursAndTimeFormat)
{
    EXPECT_EQ(pointColor(0), QColor(0xFF9800)) << "orange first";
    EXPECT_EQ(pointColor(1), QColor(0x2196F3));
    // Ten colours are used in turn, with index 9 the last before the round begins again. Two
    // points whose positions differ by ten therefore share a colour.
    EXPECT_EQ(pointColor(9), QColor(0x3F51B5));
    EXPECT_EQ(pointColor(10), pointColor(0)) << "the eleventh is orange again";

    // The series are keyed by point id. B has an entry without values and Z has no entry, and both
    // are left out, so an empty entry counts the same as a missing one.
    const PointSeries series = {{"1", {{1, 1.0, "A"}}}, {"2", {}}};
    const auto withValues = pointsWithValues({point("2", "B"), point("1", "A"), point("9", "Z")}, series);
    ASSERT_EQ(withValues.size(), 1u);
    EXPECT_EQ(withValues[0].label, "A");

    // Realtime shows hours and minutes without looking at a query. History does so up to exactly
    // 24 hours and shows dates from one millisecond more, and also when no query has been made
    // yet.
    const struct {
        PointViewMode mode;
        std::optional<TelemetryQueryParams> query;
        const char* format;
    } formats[] = {
        {PointViewMode::realtime, std::nullopt, "HH:mm"},
        {PointViewMode::history, TelemetryQueryParams {0, 86'400'000}, "HH:mm"},
        {PointViewMode::history, TelemetryQueryParams {0, 86'400'001}, "MM-dd"},
        {PointViewMode::history, std::nullopt, "MM-dd"},
    };
    for (const auto& f : formats) {
        EXPECT_EQ(chartTimeFormat(f.mode, f.query), f.format);
    }
}

TEST(PointDataControlsTest, pointPickerWorksOnATemporarySelection)
{
    const std::vector<MonitoringPoint> points = {point("1", "A"), point("2", "B"), point("3", "C")};
    // C starts out ticked and the other two are ticked after it, so an answer in the order of
    // ticking would begin with C.
    PointPickerSelection selection(points, {points[2]});
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.total(), 3);
    EXPECT_FALSE(selection.allTicked());
    selection.toggle("1", true);
    selection.toggle("2", true);
    EXPECT_TRUE(selection.allTicked());
    const auto all = selection.confirmed();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].label, "A") << "the project's order, not the order of ticking";
    // Clearing everything is a valid state: confirming it gives an empty list, not the selection
    // the picker was opened with.
    selection.setAll(false);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_TRUE(selection.confirmed().empty());
    selection.setAll(true);
    selection.toggle("2", false);
    EXPECT_FALSE(selection.allTicked());
    EXPECT_EQ(selection.confirmed().size(), 2u);
}
