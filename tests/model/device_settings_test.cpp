/*
 * Checks how small settings records move between device JSON and C++ values. The ISP and light
 * records are read from stored device replies, compared with literal records and written back to
 * the same JSON, so a key lost in either direction shows up. WyTestParams is only written here,
 * from a nested literal against expected text. Failed reads are matched by the path of the
 * offending key, which makes those paths part of the contract.
 */
#include "model/isp_item.h"
#include "model/light_list.h"
#include "model/wy_test_params.h"

#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

TEST(IspItemTest, ReadsTheClientIspListOfADeviceReply)
{
    const Json isp = testsupport::readTestJson("device/get_isp.json")["data"]["client"]["isp"];
    const IspItem first = IspItem::fromJson(isp[0]);
    EXPECT_EQ(first, (IspItem {0, 20000, 4}));
    EXPECT_SAME_JSON(first.toJson(), isp[0]);
    // A fractional number is accepted for an integer field and truncated: 20000.9 reads as 20000,
    // not 20001.
    EXPECT_EQ(IspItem::fromJson(J(R"({"cameraId": 0, "expTime": 20000.9, "gain": 4})")).expTime, 20000);
    expectReadError([] { IspItem::fromJson(J(R"({"cameraId": 0, "expTime": 20000})")); }, "IspItem.gain");
    // An explicit null in a required field fails just like the missing key above, with the same
    // path.
    expectReadError([] { IspItem::fromJson(J(R"({"cameraId": 0, "expTime": 20000, "gain": null})")); }, "IspItem.gain");
}

TEST(LightListTest, ReadsLightsAndCopiesADutyCycle)
{
    const Json reply = testsupport::readTestJson("device/get_infra_red_pwm.json");
    const LightList lights = LightList::fromJson(reply["data"]);
    ASSERT_EQ(lights.lights.size(), 2);
    EXPECT_EQ(lights.lights[1], (LightItem {1, 9000}));
    EXPECT_SAME_JSON(lights.toJson(), reply["data"]);
    EXPECT_TRUE(LightList::fromJson(J(R"({"lights": []})")).lights.isEmpty());
    expectReadError([] { LightList::fromJson(J("{}")); }, "LightList.lights");
    // List errors carry the element index, so a bad entry can be found in a longer list.
    expectReadError([] { LightList::fromJson(J(R"({"lights": [3]})")); }, "LightList.lights[0]");
    expectReadError(
        [] { LightList::fromJson(J(R"({"lights": [{"lightNum": 0}]})")); }, "LightList.lights[0].dutyCycle");

    EXPECT_EQ(LightItem({3, 100}).copyWith(8000), (LightItem {3, 8000}));
    // An empty optional keeps the current duty cycle, while a value replaces it; lightNum is
    // carried over either way.
    EXPECT_EQ(LightItem({3, 100}).copyWith(std::nullopt), (LightItem {3, 100}));
    EXPECT_EQ(LightItem({0, 2000}).toString(), QStringLiteral("LightItem(lightNum: 0, dutyCycle: 2000)"));
}

TEST(WyTestParamsTest, WritesOneCameraWithItsTargets)
{
    const WyTestParams params {{WyTestCameraTarget {0,
        {WyTestTarget {QStringLiteral("1"), ROI {10, 20, 30, 40, 1, 1}},
            WyTestTarget {QStringLiteral("2"), ROI {50, 60, 70, 80, 1, 1}}}}}};
    EXPECT_JSON_TEXT(params.toJson(), R"({"cameraTargets": [{"cameraId": 0, "targets": [
        {"targetId": "1", "roi": {"x": 10, "y": 20, "width": 30, "height": 40, "factorX": 1, "factorY": 1}},
        {"targetId": "2", "roi": {"x": 50, "y": 60, "width": 70, "height": 80, "factorX": 1, "factorY": 1}}]}]})");
}

} // namespace
