/*
 * Checks the JSON forms of the cruise path and motor messages, replies as well as requests.
 * Replies are read from stored device samples or short literals, compared field by field and
 * written back to show that nothing is lost. Broken input must fail with the path of the offending
 * key, which the tables of cases spell out. Requests are built from values and compared with their
 * expected JSON, including the defaults and nulls that the writers add. The tests share no state
 * and can run in any order.
 */
#include "model/fallback_for_ref_converter.h"
#include "model/get_available_cruise_path_options_response.h"
#include "model/get_cruise_paths.h"
#include "model/get_cruise_paths_response.h"
#include "model/get_motor_angle_response.h"
#include "model/reboot_motor.h"
#include "model/remove_target_cruise_path.h"
#include "model/response_data.h"
#include "model/set_cruise_path_config_item.h"
#include "model/set_target_cruise_path.h"
#include "model/set_target_role_target.h"
#include "model/wy_calculate_ref_targets_720_view.h"
#include "model/wy_move_motor.h"

#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

TEST(CruisePathTest, DeviceRepliesRoundTrip)
{
    const Json paths = testsupport::readTestJson("device/get_cruise_paths.json");
    const GetCruisePathsResponse p = GetCruisePathsResponse::fromJson(paths);
    // The lines below index up to data[2], so a shorter list has to end the test here.
    ASSERT_EQ(p.data.size(), 3);
    EXPECT_EQ(p.data[0].cruisePoints[0].setting->measurementTimeout, 30);
    // Without a point the reference names path 1 as a whole; the next line's {1, 1} names one
    // point on it. The sample holds both wire forms, so the write-back has to choose the right one
    // for each.
    EXPECT_EQ(p.data[1].fallbackFor, (FallbackForRef {1, std::nullopt}));
    EXPECT_EQ(p.data[2].fallbackFor, (FallbackForRef {1, 1}));
    EXPECT_SAME_JSON(p.toJson(), paths);

    const Json options = testsupport::readTestJson("device/get_available_cruise_path_options.json");
    const GetAvailableCruisePathOptionsResponse o = GetAvailableCruisePathOptionsResponse::fromJson(options);
    EXPECT_EQ(o.data.nextPathId, 4);
    EXPECT_EQ(o.data.paths[0].nextPointId, 2);
    EXPECT_TRUE(o.data.paths[2].points[0].isPlaceholder);
    EXPECT_SAME_JSON(o.toJson(), options);
}

TEST(CruisePathTest, FallbackForWireForm)
{
    // Binds the converter to a fixed path, which is why the failures further down start with
    // P.fallbackFor.
    const auto read = [](const char* text) { return FallbackForRefConverter::fromJson(J(text), "P.fallbackFor"); };
    // A bare number is the short form: it is the path id and leaves the point unset. A fraction is
    // cut off, so 3.9 also means path 3.
    EXPECT_EQ(read("3"), (FallbackForRef {3, std::nullopt}));
    EXPECT_EQ(read("3.9"), (FallbackForRef {3, std::nullopt}));
    EXPECT_EQ(read("null"), std::nullopt);
    EXPECT_JSON_TEXT(FallbackForRefConverter::toJson(read("3")), "3");
    EXPECT_JSON_TEXT(
        FallbackForRefConverter::toJson(read(R"({"pathId": 3, "pointId": 2})")), R"({"pathId": 3, "pointId": 2})");
    // The writer picks its form by whether there is a point, not by what was read. An object with
    // pathId alone therefore comes back as the plain number 3.
    EXPECT_JSON_TEXT(FallbackForRefConverter::toJson(read(R"({"pathId": 3})")), "3");
    EXPECT_JSON_TEXT(FallbackForRefConverter::toJson(std::nullopt), "null");
    // Failures inside the object name the inner key, while a value of an unsupported kind is
    // reported at the field itself. The message quotes a string by its content, so "3" appears
    // without quotes. 1e300 is a number but too large for an id.
    expectReadError([&] { read(R"({"pointId": 2})"); }, "P.fallbackFor.pathId");
    expectReadError([&] { read(R"("3")"); }, "P.fallbackFor", "Unsupported fallbackFor: 3");
    expectReadError([&] { read("[3]"); }, "P.fallbackFor", "Unsupported fallbackFor: [3]");
    expectReadError([&] { read("1e300"); }, "P.fallbackFor");
}

TEST(CruisePathTest, FieldRules)
{
    // Covers the lenient side of the reader: id 2.9 is cut to 2, a null order becomes 0, an absent
    // fallbackFor stays unset, and the whole number 90 is taken as a real.
    const CruisePath path = CruisePath::fromJson(J(R"({"id": 2.9, "enabled": true, "order": null,
        "cruisePoints": [{"id": 0, "targets": [], "xAngle": 90, "yAngle": -5}]})"));
    EXPECT_EQ(path.id, 2);
    EXPECT_EQ(path.order, 0);
    EXPECT_FALSE(path.fallbackFor.has_value());
    EXPECT_EQ(path.cruisePoints[0].xAngle, 90.0);
    // Unset optionals are written as null rather than left out, and the angles come out as reals.
    EXPECT_JSON_TEXT(path.toJson(), R"({"id": 2, "enabled": true, "order": 0, "fallbackFor": null,
        "cruisePoints": [{"id": 0, "targets": [], "transitionTarget": null, "xAngle": 90.0, "yAngle": -5.0,
                          "basePointTarget": null, "setting": null}]})");
    // An empty data list is a valid reply, unlike the missing data in the first failure below.
    EXPECT_TRUE(GetCruisePathsResponse::fromJson(J(R"({"code": "200", "msg": "ok", "data": []})")).data.isEmpty());

    // The rows read different types, so each carries its own read as a function next to the path
    // it must report. Array positions are part of the path, as in cruisePoints[0].targets[0]. A
    // setting object that is present must be complete: one with just pwm fails on
    // brightnessThreshold.
    const struct {
        std::function<void()> read;
        const char* path;
    } failures[] = {
        {[] { GetCruisePathsResponse::fromJson(J(R"({"code": "200", "msg": "ok"})")); }, "GetCruisePathsResponse.data"},
        {[] { GetCruisePathsResponse::fromJson(J(R"({"code": 200, "msg": "ok", "data": []})")); },
            "GetCruisePathsResponse.code"},
        {[] { GetAvailableCruisePathOptionsResponse::fromJson(J(R"({"code": "200", "msg": "ok", "data": null})")); },
            "GetAvailableCruisePathOptionsResponse.data"},
        {[] { CruisePath::fromJson(J(R"({"id": 1, "enabled": "yes", "cruisePoints": []})")); }, "CruisePath.enabled"},
        {[] { CruisePath::fromJson(J(R"({"id": 1, "enabled": true})")); }, "CruisePath.cruisePoints"},
        {[] {
             CruisePath::fromJson(J(
                 R"({"id": 1, "enabled": true, "cruisePoints": [{"id": 0, "targets": [1], "xAngle": 0, "yAngle": 0}]})"));
         },
            "CruisePath.cruisePoints[0].targets[0]"},
        {[] {
             CruisePoint::fromJson(J(R"({"id": 0, "targets": [], "xAngle": 0, "yAngle": 0, "setting": {"pwm": 1}})"));
         },
            "CruisePoint.setting.brightnessThreshold"},
        {[] {
             CruisePoint::fromJson(J(R"({"id": 0, "targets": [], "xAngle": 0, "yAngle": 0, "basePointTarget": 1})"));
         },
            "CruisePoint.basePointTarget"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.path);
        expectReadError(c.read, c.path);
    }
}

TEST(CruisePathTest, RequestParams)
{
    EXPECT_JSON_TEXT(GetCruisePaths().toJson(), R"({"includeTargets": false})");
    EXPECT_JSON_TEXT((RemoveTargetCruisePath {4}).toJson(), R"({"cruisingPath": 4, "cruisingPoint": null,
        "targets": null})");
    // Point 0 is a real position and must appear as 0, not null. An unset targets list is written
    // here as [], whereas the remove request above writes null for it.
    EXPECT_JSON_TEXT((SetTargetCruisePath {5, 0}).toJson(), R"({"cruisingPath": 5, "cruisingPoint": 0, "targets": [],
        "basePointTarget": null, "fallbackFor": null, "order": null, "setting": null})");
    // The values go in by position, so basePointTarget has to be passed as nullopt to reach
    // fallbackFor. With a point set, the reference takes its object form.
    EXPECT_JSON_TEXT((SetTargetCruisePath {5, 0, {}, std::nullopt, FallbackForRef {2, 1}}).toJson(),
        R"({"cruisingPath": 5, "cruisingPoint": 0, "targets": [], "basePointTarget": null,
                         "fallbackFor": {"pathId": 2, "pointId": 1}, "order": null, "setting": null})");
    EXPECT_JSON_TEXT((SetTargetCruisePath {1, 2, {QStringLiteral("7")}, QStringLiteral("7")}).toJson(),
        R"({"cruisingPath": 1, "cruisingPoint": 2, "targets": ["7"], "basePointTarget": "7",
                         "fallbackFor": null, "order": null, "setting": null})");
    EXPECT_JSON_TEXT((SetCruisePathConfigItem {2, std::nullopt, false}).toJson(),
        R"({"cruisingPath": 2, "order": null, "enabled": false})");
    EXPECT_EQ(FallbackForRef({3, std::nullopt}).toString(), QStringLiteral("FallbackForRef(pathId: 3, pointId: null)"));
}

TEST(MotorTest, AngleReplies)
{
    const Json reply = testsupport::readTestJson("device/get_motor_angle.json");
    EXPECT_SAME_JSON(GetMotorAngleResponse::fromJson(reply).toJson(), reply);
    // A reply may carry one motor's angle and leave the other unset. The same holds for none at
    // all, so data {} equals a default record, while data null fails.
    const GetMotorAngleResponse one
        = GetMotorAngleResponse::fromJson(J(R"({"code": "200", "msg": "success", "data": {"motorId1Angle": 12}})"));
    EXPECT_EQ(one.data.motorId1Angle, 12.0);
    EXPECT_FALSE(one.data.motorId2Angle.has_value());
    EXPECT_EQ(GetMotorAngleResponse::fromJson(J(R"({"code": "200", "msg": "success", "data": {}})")).data,
        GetMotorAngleData());
    expectReadError([] { GetMotorAngleResponse::fromJson(J(R"({"code": "200", "msg": "success", "data": null})")); },
        "GetMotorAngleResponse.data");
    expectReadError(
        [] { GetMotorAngleResponse::fromJson(J(R"({"code": "200", "msg": "x", "data": {"motorId2Angle": "9"}})")); },
        "GetMotorAngleResponse.data.motorId2Angle");
}

TEST(MotorTest, MoveNormalisesTheAngle)
{
    // The record keeps the angle it was given, and normalising is a separate step for the caller:
    // -90 + 360 gives the 270.0 that is sent, while move itself still prints -90.0 at the end of
    // the test.
    const WyMoveMotor move {1, -90, 20};
    EXPECT_JSON_TEXT(move.copyWith(WyMoveMotor::normalizeAngle(move.angle)).toJson(),
        R"({"motorId": 1, "angle": 270.0, "vel": 20.0})");
    // The range includes 0 and excludes 360, so 360 maps to 0. 725 loses two turns and leaves 5,
    // and -0.5 wraps up to 359.5.
    const std::pair<double, double> cases[] = {{360, 0}, {725, 5}, {0, 0}, {359.5, 359.5}, {-720, 0}, {-0.5, 359.5}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(WyMoveMotor::normalizeAngle(in), out) << in;
    }
    // a huge angle finishes at once and lands in range
    const double huge = WyMoveMotor::normalizeAngle(-1e300);
    // Neighbouring doubles of this size lie far more than 360 apart, so adding turns one at a time
    // would not change the value. The result has no useful angle in it, but it must still lie in
    // the range.
    EXPECT_GE(huge, 0.0);
    EXPECT_LT(huge, 360.0);
    // An empty argument means keep the present angle.
    EXPECT_EQ(move.copyWith(std::nullopt), move);
    EXPECT_EQ(move.toString(), QStringLiteral("WyMoveMotor(motorId: 1, angle: -90.0, vel: 20.0)"));
}

TEST(MotorTest, RequestParams)
{
    EXPECT_JSON_TEXT(RebootMotor().toJson(), R"({"motorId": null})");
    EXPECT_JSON_TEXT((SetTargetRoleTarget {QStringLiteral("3"), QStringLiteral("RP")}).toJson(),
        R"({"targetId": "3", "role": "RP", "linkId": null})");

    // Fields not set below show their defaults in the JSON: distance 50.0, duration 5, infraRedPWM
    // 50, speed 300.
    WyCalculateRefTargets720View::Target target;
    target.cameraId = 0;
    target.targetId = QStringLiteral("3");
    // Position and size are 1, 2, 3 and 4, all different, so two swapped fields would show.
    target.roi = ROI {1, 2, 3, 4, 1, 1};
    target.isBasePoint = true;
    CameraTarget camera;
    camera.targets = {target};
    camera.direction = QStringLiteral("Left");
    camera.gainX = 2;
    camera.gainY = 3;
    camera.cruisingPathIndex = 1;
    camera.cruisingPointIndex = 0;
    EXPECT_JSON_TEXT((WyCalculateRefTargets720View {{camera}, 0}).toJson(), R"({"cameraTargets": [{"duration": 5,
        "cameraId": 0, "targets": [{"cameraId": 0, "targetId": "3", "actualMeasureDistance": 50.0,
        "roi": {"x": 1, "y": 2, "width": 3, "height": 4, "factorX": 1, "factorY": 1}, "reInstall": false,
        "isBasePoint": true}], "infraRedPWM": 50, "speed": 300, "direction": "Left", "gainX": 2, "gainY": 3,
        "cruisingPathIndex": 1, "cruisingPointIndex": 0}], "transitionPointDetectionCameraId": 0})");
}

TEST(MotorTest, ResponseDataKeepsItsObject)
{
    const Json reply = testsupport::readTestJson("device/calculate_ref_targets_720_view.json");
    // This response keeps data as the JSON object it received, without a typed model. Two separate
    // reads of one reply compare equal, so comparison goes by content.
    const ResponseData r = ResponseData::fromJson(reply);
    ASSERT_TRUE(r.data.has_value());
    EXPECT_SAME_JSON(r.toJson(), reply);
    EXPECT_EQ(r, ResponseData::fromJson(reply));
    // data may be missing and is then written as null, but a value that is present has to be an
    // object: the list [1] fails.
    const ResponseData bare = ResponseData::fromJson(J(R"({"code": "0", "msg": "done"})"));
    EXPECT_FALSE(bare.data.has_value());
    EXPECT_JSON_TEXT(bare.toJson(), R"({"code": "0", "msg": "done", "data": null})");
    expectReadError(
        [] { ResponseData::fromJson(J(R"({"code": "0", "msg": "x", "data": [1]})")); }, "ResponseData.data");
    expectReadError([] { ResponseData::fromJson(J(R"({"code": 0, "msg": "x"})")); }, "ResponseData.code");
}

} // namespace
