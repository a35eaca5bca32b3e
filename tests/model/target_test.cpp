/*
 * Checks the target record: lenient reading, writing back, copying with changes, its text form,
 * and conversion between a region in device pixels and a rectangle in the view. A region read from
 * JSON stays in device pixels as it came; view rectangles and the default region are scaled with
 * the picture size held by ScaleConverter. That size is shared state, so the fixture fixes it
 * before each test and restores it afterwards. A separate table ties metric groups to their
 * measurement types.
 */
#include "model/measurement_metric_group.h"
#include "model/scale_converter.h"
#include "model/target.h"

#include "core/log.h"
#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

class TargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old size must be saved before it is overwritten. The regions expected below rest on
        // 3840 by 2160, that is 6 device pixels per view unit across and 4.5 down.
        m_saved = ScaleConverter::deviceResolution();
        ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
    }
    void TearDown() override { ScaleConverter::setDeviceResolution(m_saved); }
    QSizeF m_saved;
};

TEST_F(TargetTest, DeviceListReadsAndWritesBackKeepingTheRoiExactly)
{
    const Json targets = testsupport::readTestJson("device/get_targets.json")["data"]["targets"];
    const Target first = Target::fromJson(targets[0]);
    // the ROI that a view round trip would shrink (height 250 -> 249) is kept exactly
    EXPECT_EQ(first.roi, (ROI {1000, 503, 250, 250, 1, 1}));
    EXPECT_EQ(first.refPoint, (PixelPosition {1125.5, 628.25, 31.75}));
    EXPECT_EQ(first.initTs, 1710493200000);
    EXPECT_EQ(first.irAutoPolicy, (IrAutoPolicy {0.6, IrRecoveryClass::critical}));
    // convertToJson leaves out refPoint and initTs although both were read, so they are taken out
    // of the expectation too.
    Json expected = targets[0];
    expected.erase("refPoint");
    expected.erase("initTs");
    EXPECT_SAME_JSON(first.convertToJson(), expected);

    const Target second = Target::fromJson(targets[1]);
    EXPECT_EQ(second.targetId, QStringLiteral("B01"));
    EXPECT_EQ(second.targetModel, QStringLiteral("RA5"));
    EXPECT_EQ(second.role, QStringLiteral("RP"));
    EXPECT_EQ(second.actualMeasureDistance, 18.0);
    EXPECT_EQ(second.roi, (ROI {2210, 1188, 320, 300, 2, 2})) << "the device's factors are kept";
    // Fields without a value are written as null and not dropped, so the key set stays the same
    // from target to target.
    EXPECT_JSON_TEXT(second.convertToJson(), R"({"targetId": "B01", "name": "Abutment base", "cameraId": 1,
        "targetModel": "RA5", "actualMeasureDistance": 18.0, "heightDiff": null, "skipMeasurement": false,
        "basePoint": true, "selfAdaption": false, "wyCameraExposure": "High", "wyBrightnessThr": 225, "pwm": 5000,
        "roi": {"x": 2210, "y": 1188, "width": 320, "height": 300, "factorX": 2, "factorY": 2},
        "cruisingPath": null, "cruisingPoint": null, "traRoi": null, "transitionRelation": null,
        "irAutoPolicy": null, "role": "RP", "linkId": null})");

    const Target third = Target::fromJson(targets[2]);
    EXPECT_EQ(third.role, QStringLiteral("CP"));
    EXPECT_EQ(third.cruisingPoint, 2);
    EXPECT_EQ(third.traRoi, (ROI {88, 96, 470, 352, 1, 1}));
    EXPECT_EQ(third.transitionRelation, (QList<std::int64_t> {1, 3}));
    // A policy with two empty members is not the same as no policy: it is written as an object
    // with two nulls, where the second target writes a plain null.
    EXPECT_EQ(third.irAutoPolicy, (IrAutoPolicy {std::nullopt, std::nullopt})) << "an unlisted class reads as none";
    EXPECT_JSON_TEXT(third.convertToJson()["irAutoPolicy"], R"({"controlWeight": null, "recoveryClass": null})");
}

TEST_F(TargetTest, LenientFieldRules)
{
    // The fields of interest change from row to row, so each row brings its own check on the
    // record.
    struct Case {
        const char* json;
        std::function<bool(const Target&)> check;
    };
    // targetId and targetModel win over id and model, and a null targetId gives way to id. Flags
    // count only as JSON booleans, so "true" and 1 read as false. Numbers are cut (1.9 gives 1);
    // text or an out-of-range 1e300 gives 0 for cameraId. Optional fields of the wrong type read
    // as no value, while text fields take a number as text, so 12 gives "12".
    const Case cases[] = {
        {R"({"id": "A", "model": "RA2"})", [](auto& t) { return t.targetId == "A" && t.targetModel == "RA2"; }},
        {R"({"targetId": "T", "id": "A", "targetModel": "RA1", "model": "RA2"})",
            [](auto& t) { return t.targetId == "T" && t.targetModel == "RA1"; }},
        {R"({"targetId": null, "id": 12})", [](auto& t) { return t.targetId == "12"; }},
        {R"({"basePoint": "true", "skipMeasurement": 1, "selfAdaption": true})",
            [](auto& t) { return !t.basePoint && !t.skipMeasurement && t.selfAdaption; }},
        {R"({"cameraId": 1.9})", [](auto& t) { return t.cameraId == 1; }},
        {R"({"cameraId": "1", "initTs": "5"})", [](auto& t) { return t.cameraId == 0 && t.initTs == 0; }},
        {R"({"cameraId": 1e300})", [](auto& t) { return t.cameraId == 0; }},
        {R"({"heightDiff": "1.5", "actualMeasureDistance": 3})",
            [](auto& t) { return !t.heightDiff && t.actualMeasureDistance == 3.0; }},
        {R"({"cruisingPath": "1", "cruisingPoint": 2.7})",
            [](auto& t) { return !t.cruisingPath && t.cruisingPoint == 2; }},
        {R"({"refPoint": "x", "traRoi": [1], "irAutoPolicy": 5, "transitionRelation": {}})",
            [](auto& t) { return !t.refPoint && !t.traRoi && !t.irAutoPolicy && !t.transitionRelation; }},
        {R"({})",
            [](auto& t) {
                // An empty document is a valid target. Exposure and role are the two checked
                // fields whose default is a word; the others are empty or 0.
                return t.targetId.isEmpty() && t.name.isEmpty() && t.wyCameraExposure == "Middle" && t.role == "MP"
                    && !t.linkId && t.cameraId == 0;
            }},
        {R"({"name": 5, "wyCameraExposure": null, "linkId": 7})",
            [](auto& t) { return t.name == "5" && t.wyCameraExposure == "Middle" && t.linkId == QStringLiteral("7"); }},
        {R"({"role": null})", [](auto& t) { return t.role == "MP"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(c.check(Target::fromJson(J(c.json))));
    }
}

TEST_F(TargetTest, OnlyTheRoleAndNestedRecordsFailTheRead)
{
    // These are the limits of the lenient rules. A null role gives MP, but a number fails. A
    // refPoint of "x" is ignored, but an object must be complete, so one without r fails. List
    // elements must be integers: 2.5 is refused here, while cruisingPoint 2.7 is cut to 2.
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"role": 1})", "Target.role"},
        {R"({"roi": {"x": 1, "y": 1, "width": 1}})", "Target.roi.height"},
        {R"({"traRoi": {"x": "1", "y": 1, "width": 1, "height": 1}})", "Target.traRoi.x"},
        {R"({"refPoint": {"x": 1.0, "y": 1.0}})", "Target.refPoint.r"},
        {R"({"transitionRelation": [1, "2"]})", "Target.transitionRelation[1]"},
        {R"({"transitionRelation": [1, 2.5]})", "Target.transitionRelation[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectReadError([&] { Target::fromJson(J(c.json)); }, c.path);
    }
}

TEST_F(TargetTest, DefaultRoiAtBothPictureSizes)
{
    // The default region is the view rectangle from (245, 165) to (395, 315), scaled and cut: 245
    // * 6 = 1470 and 165 * 4.5 = 742.5, so 742. A roi that is not an object and an empty rectangle
    // both lead to it.
    EXPECT_EQ(Target::fromJson(J("{}")).roi, (ROI {1470, 742, 900, 675, 1, 1}));
    EXPECT_EQ(Target::fromJson(J(R"({"roi": "none"})")).roi, (ROI {1470, 742, 900, 675, 1, 1}));
    EXPECT_EQ(
        Target::create(QStringLiteral("n"), QRectF(), QStringLiteral("1")).roi, (ROI {1470, 742, 900, 675, 1, 1}));
    // For an empty rectangle buildRoiFromReact writes uncut reals, so y is 742.5 here and 742 in
    // the record.
    EXPECT_JSON_TEXT(buildRoiFromReact(QRectF()),
        R"({"x": 1470.0, "y": 742.5, "width": 900.0, "height": 675.0, "factorX": 1, "factorY": 1})");
    // The default is worked out at the time of the call, so the new size takes effect at once: 245
    // * 4 = 980 and 165 * 3 = 495.
    ScaleConverter::setDeviceResolution(QSizeF(2560, 1440));
    EXPECT_EQ(Target::fromJson(J("{}")).roi, (ROI {980, 495, 600, 450, 1, 1}));
    EXPECT_EQ(Target::create(QString(), QRectF(), QString()).roi, (ROI {980, 495, 600, 450, 1, 1}));
}

TEST_F(TargetTest, ViewRectangleConversions)
{
    const Target t
        = Target::create(QStringLiteral("A"), QRectF(QPointF(100, 50), QPointF(300, 250)), QStringLiteral("A"));
    EXPECT_EQ(t.roi, (ROI {600, 225, 1200, 900, 1, 1}));
    EXPECT_EQ(t.rect(), QRectF(QPointF(100, 50), QPointF(300, 250)));
    // Given a rectangle, the same function writes integers, unlike the reals of its default: 100 *
    // 6 = 600 and 50 * 4.5 = 225.
    EXPECT_JSON_TEXT(buildRoiFromReact(QRectF(QPointF(100, 50), QPointF(300, 250))),
        R"({"x": 600, "y": 225, "width": 1200, "height": 900, "factorX": 1, "factorY": 1})");
    // roi2rect: right = width / (W / 640) + x / (W / 640)
    const QRectF r = roi2rect(ROI {1000, 503, 250, 250, 7, 7});
    // The factors of 7 play no part; only the picture size scales the edges.
    EXPECT_DOUBLE_EQ(r.left(), 1000.0 / 6.0);
    EXPECT_DOUBLE_EQ(r.top(), 503.0 / 4.5);
    // The comparison is exact, so the expected sum repeats the formula term by term; (250 + 1000)
    // / 6 could round differently.
    EXPECT_EQ(r.right(), 250.0 / 6.0 + 1000.0 / 6.0);
    EXPECT_EQ(r.bottom(), 250.0 / 4.5 + 503.0 / 4.5);
}

TEST_F(TargetTest, CopyWithKeepsTheRoiUnlessARectangleIsGiven)
{
    const Json targets = testsupport::readTestJson("device/get_targets.json")["data"]["targets"];
    const Target t = Target::fromJson(targets[0]);
    // refPoint and initTs are checked one by one because convertToJson does not write them, and
    // the text comparison below would miss their loss.
    const Target role = t.copyWith({.role = QStringLiteral("CP")});
    EXPECT_EQ(role.role, QStringLiteral("CP"));
    EXPECT_EQ(role.roi, t.roi) << "no view round trip";
    EXPECT_EQ(role.refPoint, t.refPoint);
    EXPECT_EQ(role.initTs, t.initTs);
    EXPECT_EQ(role.wyCameraExposure, t.wyCameraExposure);
    Json expected = t.convertToJson();
    expected["role"] = "CP";
    EXPECT_SAME_JSON(role.convertToJson(), expected);

    // rect is in view units and is scaled into a new region: a width of 200 becomes 1200 and a
    // height of 200 becomes 900.
    const Target moved = t.copyWith({.rect = QRectF(QPointF(100, 50), QPointF(300, 250))});
    EXPECT_EQ(moved.roi, (ROI {600, 225, 1200, 900, 1, 1}));

    // The clear flag wins over a policy given in the same call. Clearing needs a flag, since an
    // empty option means keep.
    EXPECT_FALSE(t.copyWith({.irAutoPolicy = IrAutoPolicy {0.1, std::nullopt}, .clearIrAutoPolicy = true})
                     .irAutoPolicy.has_value());
    EXPECT_EQ(t.copyWith({.irAutoPolicy = IrAutoPolicy {0.1, std::nullopt}}).irAutoPolicy,
        (IrAutoPolicy {0.1, std::nullopt}));
    // null keeps: a nullable field is not cleared
    EXPECT_EQ(t.copyWith({.heightDiff = std::nullopt, .linkId = std::nullopt}).linkId, QStringLiteral("B01"));
    EXPECT_EQ(t.copyWith({.heightDiff = 2.5}).heightDiff, 2.5);
}

TEST_F(TargetTest, RoleNormalisationLogsUnlistedRoles)
{
    // The log history outlives a single test, so older entries must go before the checks on its
    // size mean anything.
    AppLog::clearLogs();
    EXPECT_EQ(normalizeTargetRole(std::nullopt), QStringLiteral("MP"));
    EXPECT_EQ(normalizeTargetRole(QStringLiteral("Base")), QStringLiteral("RP"));
    EXPECT_EQ(normalizeTargetRole(QStringLiteral("Correction")), QStringLiteral("CP"));
    EXPECT_EQ(normalizeTargetRole(QStringLiteral("Measure")), QStringLiteral("MP"));
    EXPECT_EQ(normalizeTargetRole(QStringLiteral("CP")), QStringLiteral("CP"));
    // An absent role, the three long names and a listed code are accepted without a log entry. The
    // "rp" below differs from RP only in case, yet it falls back to MP and leaves one debug entry.
    EXPECT_TRUE(AppLog::historyLogs().isEmpty());
    EXPECT_EQ(normalizeTargetRole(QStringLiteral("rp")), QStringLiteral("MP"));
    const auto logs = AppLog::historyLogs();
    // ASSERT_EQ ends the test on a wrong count, as first() needs a list that is not empty.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first().level, LogLevel::debug);
    EXPECT_EQ(logs.first().message, QStringLiteral("normalizeTargetRole-未知标靶角色: rp"));
}

TEST_F(TargetTest, TextForm)
{
    // The expected text is exact, including the commas without a space after them. rect is shown
    // in view units with one decimal, roi in device pixels as integers.
    Target t = Target::create(QStringLiteral("N"), QRectF(QPointF(100, 50), QPointF(300, 250)), QStringLiteral("T1"));
    t.transitionRelation = QList<std::int64_t> {1, 3};
    EXPECT_EQ(t.toString(),
        QStringLiteral("Target{id: T1, name: N, rect: Rect(100.0, 50.0, 300.0, 250.0), isBasePoint: false, "
                       "skipMeasurement: false, heightDiff: null, actualMeasureDistance: null, refPoint: null,"
                       "model: ,cameraId: 0,roi: ROI(x: 600, y: 225, width: 1200, height: 900, factorX: 1, "
                       "factorY: 1),selfAdaption: false,cruisingPath: null,cruisingPoint: null,traRoi: null,"
                       "transitionRelation: [1, 3],irAutoPolicy: null,role: MP,linkId: null}"));
    // The text form writes Ignored with a capital, unlike the enumerator.
    EXPECT_EQ(IrAutoPolicy({0.5, IrRecoveryClass::ignored}).toString(),
        QStringLiteral("IrAutoPolicy{controlWeight: 0.5, recoveryClass: Ignored}"));
}

TEST(MeasurementMetricGroupTest, BelongsToItsTypeOnly)
{
    using G = MeasurementMetricGroup;
    using T = MeasurementType;
    // Each group stands beside its one owning type; displacement owns none of those listed.
    const std::pair<G, T> pairs[] = {
        {G::environmentTemperature, T::environment},
        {G::environmentHumidity, T::environment},
        {G::environmentPressure, T::environment},
        {G::deviceVoltage, T::deviceStatus},
        {G::deviceTemperature, T::deviceStatus},
        {G::ambientIlluminance, T::ambientLight},
        {G::ambientRawChannel, T::ambientLight},
    };
    for (const auto& [group, type] : pairs) {
        // Trying all four types checks the refusals as well as the match: environmentHumidity, for
        // one, must give true for environment and false for the other three.
        for (T other : {T::displacement, T::environment, T::deviceStatus, T::ambientLight}) {
            EXPECT_EQ(belongsTo(group, other), other == type) << toString(group).toStdString();
        }
    }
}

} // namespace
