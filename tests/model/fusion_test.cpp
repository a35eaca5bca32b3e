/*
 * Exercises reading, writing, comparing and printing of fusion settings and their list of pairs.
 * One complete pair text serves as the base, and tests erase or overwrite single keys in it to
 * isolate one rule at a time. Missing optional settings take defaults, while a wrong type or a
 * missing required key fails the whole read with a path down to the pair and key.
 */
#include "model/fusion_additional_info.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

// Here clockwise is false, the opposite of its default, so a reader that dropped the key would
// fail the round trip. The keys invertYDirection and switch3DXY are left out on purpose of the
// optional cases below.
const char* kPair = R"({"targetKey": "T01", "primaryXField": "T01.dx", "primaryYField": "T01.dy",
    "peerXField": "S07.dx", "peerYField": "S07.dy", "rotationAxisXAngle": 45.0, "clockwise": false,
    "invertXDirection": true, "dm_3d_coff": [0.998, -0.0125, 1.0], "c1_t_d": 42.5, "c1_t_h": -1.0,
    "c2_t_d": 38.0, "c2_t_h": 0.5})";

TEST(FusionAdditionalInfoTest, RoundTripAndDefaults)
{
    Json info = J(R"({"c1_c2_d": 12.0, "c1_c2_h": 0.75, "allowAggWindow": 2500, "pairs": []})");
    info["pairs"].push_back(J(kPair));
    const FusionAdditionalInfo f = FusionAdditionalInfo::fromJson(info);
    ASSERT_EQ(f.pairs.size(), 1);
    EXPECT_EQ(f.pairs[0].invertXDirection, true);
    // An absent flag stays unset instead of becoming false, so writing it back adds no key.
    EXPECT_FALSE(f.pairs[0].invertYDirection.has_value());
    EXPECT_SAME_JSON(f.toJson(), info);

    // The integer 12 is accepted for a real field and written as 12.0. The missing window and
    // pairs are written out with their defaults, 3000 and an empty list.
    const FusionAdditionalInfo bare = FusionAdditionalInfo::fromJson(J(R"({"c1_c2_d": 12, "c1_c2_h": 1})"));
    EXPECT_EQ(bare.c1C2D, 12.0);
    EXPECT_JSON_TEXT(bare.toJson(), R"({"c1_c2_d": 12.0, "c1_c2_h": 1.0, "allowAggWindow": 3000, "pairs": []})");
    EXPECT_EQ(
        FusionAdditionalInfo::fromJson(J(R"({"c1_c2_d": 1, "c1_c2_h": 1, "allowAggWindow": 2500.9})")).allowAggWindow,
        2500);

    Json pair = J(kPair);
    pair.erase("clockwise");
    pair["invertXDirection"] = nullptr;
    const FusionAdditionalInfoPair p = FusionAdditionalInfoPair::fromJson(pair);
    // With the key erased the default true applies, not the false in kPair.
    EXPECT_TRUE(p.clockwise);
    // A null flag reads as unset and its key is dropped on writing, so null does not survive a
    // round trip.
    EXPECT_FALSE(p.toJson().contains("invertXDirection"));
}

TEST(FusionAdditionalInfoTest, PairOrderCountsForEquality)
{
    Json a = J(kPair);
    Json b = J(kPair);
    b["targetKey"] = "T02";
    Json one = J(R"({"c1_c2_d": 1, "c1_c2_h": 1})");
    one["pairs"] = Json::array({a, b});
    Json other = one;
    // Both values hold the same two pairs, so only their order can make them differ.
    other["pairs"] = Json::array({b, a});
    EXPECT_EQ(FusionAdditionalInfo::fromJson(one), FusionAdditionalInfo::fromJson(one));
    EXPECT_NE(FusionAdditionalInfo::fromJson(one), FusionAdditionalInfo::fromJson(other));
}

TEST(FusionAdditionalInfoTest, AnyBadPairFailsTheWhole)
{
    Json info = J(R"({"c1_c2_d": 1, "c1_c2_h": 1})");
    Json pair = J(kPair);
    pair.erase("c2_t_h");
    info["pairs"] = Json::array({J(kPair), pair});
    // The first pair is valid; index 1 in the path shows that a later bad pair still rejects the
    // whole record.
    expectReadError([&] { FusionAdditionalInfo::fromJson(info); }, "FusionAdditionalInfo.pairs[1].c2_t_h");
    // Numeric strings are not converted: "1" fails where 1 is accepted.
    expectReadError(
        [] { FusionAdditionalInfo::fromJson(J(R"({"c1_c2_d": "1", "c1_c2_h": 1})")); }, "FusionAdditionalInfo.c1_c2_d");
    expectReadError([] { FusionAdditionalInfo::fromJson(J(R"({"c1_c2_d": 1, "c1_c2_h": 1, "pairs": [1]})")); },
        "FusionAdditionalInfo.pairs[0]");
    Json flag = J(kPair);
    flag["switch3DXY"] = "true";
    expectReadError([&] { FusionAdditionalInfoPair::fromJson(flag); }, "FusionAdditionalInfoPair.switch3DXY");
    Json coff = J(kPair);
    coff["dm_3d_coff"] = Json::array({1.0, "2"});
    expectReadError([&] { FusionAdditionalInfoPair::fromJson(coff); }, "FusionAdditionalInfoPair.dm_3d_coff[1]");
}

TEST(FusionAdditionalInfoTest, TextForm)
{
    const FusionAdditionalInfo f = FusionAdditionalInfo::fromJson(J(R"({"c1_c2_d": 1, "c1_c2_h": 2})"));
    // Text uses the C++ member names, not the JSON keys, and prints whole reals with a decimal, so
    // 1 becomes 1.0.
    EXPECT_EQ(
        f.toString(), QStringLiteral("FusionAdditionalInfo(c1C2D: 1.0, c1C2H: 2.0, allowAggWindow: 3000, pairs: [])"));
    EXPECT_TRUE(FusionAdditionalInfoPair::fromJson(J(kPair)).toString().startsWith(
        QStringLiteral("FusionAdditionalInfoPair(targetKey: T01, primaryXField: T01.dx, ")));
}

} // namespace
