// The fusion rules without a display or a platform: the stored parameters read and
// written, the slave target ids, the "targets" attribute, the pair building, the
// editor's checks in their order, the calibration state and the model codes.
#include "core/json.h"
#include "model/device_spec.h"
#include "ui/projects/logic/fusion_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using fusion::FormError;
using fusion::FormProblem;
using fusion::TargetOption;

namespace {

// The coefficient text is spliced in unquoted, so a caller passes a whole JSON value such as "[1,
// 2, 3]". The three pairs differ on purpose: a padded key with its optional fields, a blank key,
// and a bare key with empty peer fields. The coefficients go into the first pair, which the tests
// then read as pairs[0].
Json storedParams(const char* coefficients)
{
    // The leading literal is wrapped in std::string because a literal and a char pointer cannot be
    // joined with +.
    return parseJson(std::string(R"({"c1_c2_d": 8.5, "c1_c2_h": -1, "allowAggWindow": 2000, "pairs": [
        {"targetKey": " K1 ", "primaryXField": "K1.dx", "primaryYField": "K1.dy", "peerXField": "K2.dx",
         "peerYField": "K2.dy", "rotationAxisXAngle": 12.5, "clockwise": false, "invertYDirection": true,
         "dm_3d_coff": )")
        + coefficients + R"(, "c1_t_d": 10, "c1_t_h": 0.5, "c2_t_d": 12, "c2_t_h": -0.25},
        {"targetKey": "  ", "primaryXField": "", "primaryYField": "", "peerXField": "", "peerYField": "",
         "c1_t_d": 1, "c1_t_h": 0, "c2_t_d": 1, "c2_t_h": 0},
        {"targetKey": "K1", "primaryXField": "K1.dx", "primaryYField": "K1.dy", "peerXField": "",
         "peerYField": "", "c1_t_d": 1, "c1_t_h": 0, "c2_t_d": 1, "c2_t_h": 0}]})");
}

// Sets the two ids and the two target distances; heights, angle, direction and coefficients keep
// the defaults of FusionPair. With a device distance of 8.5, both 10/12 and 9/9 make a proper
// triangle, so the form tests can start from valid pairs.
FusionPair pairOf(const QString& key, const QString& peer, double c, double d)
{
    FusionPair p;
    p.targetKey = key;
    p.peerTargetKey = peer;
    p.c1TD = c;
    p.c2TD = d;
    return p;
}

} // namespace

TEST(FusionParams, ReadAsObjectOrTextWithTheirPairsAndKeys)
{
    // One non-zero value among six is enough for the first pair to count as calibrated further
    // down.
    const Json object = storedParams("[0, 0, 0, 0, 0, 1.5]");
    // The second form is a JSON string holding the dumped object, so readParams has to parse its
    // content once more. Both forms must give the same data.
    for (const Json& info : {object, Json(dumpJson(object))}) {
        const std::optional<FusionAdditionalInfo> params = fusion::readParams(info);
        ASSERT_TRUE(params);
        const FusionData data = fusion::dataOf("m", "s", params);
        EXPECT_EQ(data.deviceDistance, 8.5);
        EXPECT_EQ(data.heightDiff, -1);
        EXPECT_EQ(data.aggWindow, 2000);
        // The blank target key is dropped; an empty peer field falls back to the key.
        ASSERT_EQ(data.pairs.size(), 2u);
        // Stored as " K1 ", so this also checks that the key is trimmed.
        EXPECT_EQ(data.pairs[0].targetKey, "K1");
        EXPECT_EQ(data.pairs[0].peerTargetKey, "K2");
        EXPECT_EQ(data.pairs[0].rotationAxisXAngle, 12.5);
        EXPECT_FALSE(data.pairs[0].clockwise);
        // Comparing with an optional separates "stored as true" from "not stored":
        // invertXDirection is missing from the text and has to stay unset instead of becoming
        // false.
        EXPECT_EQ(data.pairs[0].invertYDirection, std::optional<bool>(true));
        EXPECT_EQ(data.pairs[0].invertXDirection, std::nullopt);
        EXPECT_TRUE(data.pairs[0].isCalibrated());
        // This is the third stored pair, moved up to index 1 by the dropped one. Its peer fields
        // are empty, so the id comes from its own key.
        EXPECT_EQ(data.pairs[1].peerTargetKey, "K1");
        // Three stored pairs give one key: the blank one is dropped, and " K1 " trims to the same
        // text as "K1", which is listed once.
        EXPECT_EQ(fusion::targetKeysOf(*params), QStringList {"K1"});
    }
}

// Absent and malformed are kept apart: nothing stored gives nullopt and then the defaults of
// dataOf, while a value of the wrong shape throws JsonReadError.
TEST(FusionParams, AbsentOrMalformedParameters)
{
    EXPECT_EQ(fusion::readParams(Json()), std::nullopt);
    // A string whose text is the JSON literal null counts as absent too, although the outer value
    // is a string.
    EXPECT_EQ(fusion::readParams(Json("null")), std::nullopt);
    const FusionData empty = fusion::dataOf("m", "s", std::nullopt);
    EXPECT_EQ(empty.deviceDistance, 0);
    EXPECT_EQ(empty.heightDiff, 0);
    // With no parameters the window is 3000, not 0 like the two measures.
    EXPECT_EQ(empty.aggWindow, 3000);
    EXPECT_TRUE(empty.pairs.empty());

    const char* malformed[] = {
        R"({"c1_c2_h": 0, "pairs": []})", // no device distance
        R"({"c1_c2_d": "far", "c1_c2_h": 0})", // not a number
        R"({"c1_c2_d": 1, "c1_c2_h": 0, "pairs": [{"targetKey": "K1"}]})", // a pair without its fields
        R"([1, 2])",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(fusion::readParams(parseJson(std::string(text))), JsonReadError);
        // The same text again, this time as an undecoded string: the error must not depend on
        // which of the two forms was stored.
        EXPECT_THROW(fusion::readParams(Json(text)), JsonReadError);
    }
    // Text that is not JSON at all raises the same exception type as JSON of the wrong shape, so
    // one handler covers both.
    EXPECT_THROW(fusion::readParams(Json("{not json")), JsonReadError);
}

// Six is a minimum, not an exact count: seven values with just the last one set pass, so the check
// also looks beyond the sixth. Five non-zero values fail on the count alone. NaN compares unequal
// to zero, so a list holding it is not "all zero".
TEST(FusionParams, CalibrationNeedsSixCoefficientsNotAllZero)
{
    struct Case {
        QList<double> coefficients;
        bool calibrated;
    };
    const Case cases[] = {
        {{}, false},
        {{1, 2, 3, 4, 5}, false},
        {{0, 0, 0, 0, 0, 0}, false},
        {{0, 0, 0, 0, 0, 0.001}, true},
        {{0, 0, 0, 0, 0, 0, 0}, false},
        {{0, 0, 0, 0, 0, 0, -2}, true},
        {{0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0}, true},
    };
    for (const Case& c : cases) {
        FusionPair pair;
        pair.dm3dCoff = c.coefficients;
        EXPECT_EQ(pair.isCalibrated(), c.calibrated) << c.coefficients.size();
    }
    // Five and six coefficients as stored.
    EXPECT_FALSE(fusion::dataOf("m", "s", fusion::readParams(storedParams("[1, 2, 3, 4, 5]"))).pairs[0].isCalibrated());
    // The same limit seen through the reading path: the stored list must arrive with its full
    // length for the sixth value to count.
    EXPECT_TRUE(
        fusion::dataOf("m", "s", fusion::readParams(storedParams("[1, 2, 3, 4, 5, 6]"))).pairs[0].isCalibrated());
}

// One trailing .dx, .dy, .x or .y is cut, and spaces are trimmed around the field and around what
// remains: " K1 .dx " becomes "K1 .dx", then "K1 ", then "K1". "B.dx.x" loses just its last
// suffix. A field that is nothing but a suffix is kept whole, since cutting it would leave an
// empty id.
TEST(FusionParams, SlaveTargetIdFromTheStoredField)
{
    const std::pair<QString, QString> cases[] = {
        {"K1.dx", "K1"},
        {"K1.dy", "K1"},
        {" K1 .dx ", "K1"},
        {"A.x", "A"},
        {"A.y", "A"},
        {"K1", "K1"},
        {".dx", ".dx"},
        {".x", ".x"},
        {"B.dx.x", "B.dx"},
        {"  ", "fallback"},
        {"", "fallback"},
    };
    for (const auto& [field, id] : cases) {
        EXPECT_EQ(fusion::peerTargetKey(field, "fallback"), id) << field.toStdString();
    }
}

// The pair keeps plain target ids in memory; writing derives the four field names from them by
// adding .dx and .dy, and reading strips them again. The last part checks that round trip.
TEST(FusionParams, WrittenWithFlooredAngleAndDerivedFields)
{
    FusionData data;
    data.masterId = "m";
    data.slaveId = "s";
    data.deviceDistance = 8.5;
    data.heightDiff = -1.25;
    data.aggWindow = 2500;
    FusionPair a = pairOf("K1", "P1", 10, 12);
    // Chosen so that flooring and rounding differ: 12.7 is written as 12, not 13, and the 359.999
    // below as 359, not 360.
    a.rotationAxisXAngle = 12.7;
    a.clockwise = false;
    a.dm3dCoff = {1, 2, 3, 4, 5, 6};
    a.switch3DXY = false;
    FusionPair b = pairOf("K2", "P2", 9, 9);
    b.rotationAxisXAngle = 359.999;
    data.pairs = {a, b};

    const Json written = fusion::paramsToWrite(data).toJson();
    EXPECT_EQ(written["c1_c2_d"], 8.5);
    EXPECT_EQ(written["c1_c2_h"], -1.25);
    EXPECT_EQ(written["allowAggWindow"], 2500);
    const Json& first = written["pairs"][0];
    EXPECT_EQ(first["targetKey"], "K1");
    EXPECT_EQ(first["primaryXField"], "K1.dx");
    EXPECT_EQ(first["primaryYField"], "K1.dy");
    EXPECT_EQ(first["peerXField"], "P1.dx");
    EXPECT_EQ(first["peerYField"], "P1.dy");
    EXPECT_EQ(first["rotationAxisXAngle"], 12.0);
    EXPECT_EQ(first["clockwise"], false);
    EXPECT_EQ(first["switch3DXY"], false);
    // An optional that was not set is left out of the object, whereas switch3DXY was set to false
    // and is therefore written.
    EXPECT_FALSE(first.contains("invertXDirection"));
    EXPECT_EQ(first["dm_3d_coff"], parseJson(std::string("[1, 2, 3, 4, 5, 6]")));
    EXPECT_EQ(first["c1_t_d"], 10.0);
    EXPECT_EQ(first["c2_t_d"], 12.0);
    EXPECT_EQ(written["pairs"][1]["rotationAxisXAngle"], 359.0);

    // What is written reads back as the same pairs (angles whole).
    const FusionData back = fusion::dataOf("m", "s", fusion::readParams(written));
    ASSERT_EQ(back.pairs.size(), 2u);
    EXPECT_EQ(back.pairs[0].peerTargetKey, "P1");
    EXPECT_EQ(back.pairs[0].rotationAxisXAngle, 12.0);
    // Unlike the angles, the coefficients come back exactly as they were.
    EXPECT_EQ(back.pairs[0].dm3dCoff, a.dm3dCoff);
    EXPECT_EQ(back.pairs[1].peerTargetKey, "P2");
}

TEST(FusionTargets, TheThreeFormsOfTheAttribute)
{
    // An entry needs a non-blank id and a distance above zero. The null targetId falls back to the
    // numeric id 7, read as "7"; the distances 0, -3 and "nan" drop their entries, as do the blank
    // id, the missing id and the two items that are not objects. A bad height such as "up" drops
    // nothing and counts as 0.
    const std::string list = R"([{"targetId": "T2", "actualMeasureDistance": "12.5", "heightDiff": " 0.75 "},
        {"targetId": "T10", "actualMeasureDistance": 9, "heightDiff": "up"},
        {"targetId": null, "id": 7, "actualMeasureDistance": 4},
        {"targetId": "T0", "actualMeasureDistance": 0},
        {"targetId": "T-", "actualMeasureDistance": -3},
        {"targetId": "Tn", "actualMeasureDistance": "nan"},
        {"targetId": "  ", "actualMeasureDistance": 5},
        {"actualMeasureDistance": 3},
        {"targetId": "T2", "actualMeasureDistance": 13, "heightDiff": 1},
        "stray", 4, {"targetId": "a", "actualMeasureDistance": 1}])";
    // The order is by text, not by number: "T10" comes before "T2" because '1' sorts before '2'.
    const std::vector<TargetOption> expected {
        {"7", 4, 0}, {"T10", 9, 0}, {"T2", 13, 1}, // the later T2 wins
        {"a", 1, 0}, // character codes: upper case first
    };
    const Json decoded = parseJson(list);
    Json wrapped = Json::object();
    wrapped["targets"] = decoded;
    // A bare list and an object holding it under "targets", each both decoded and as text, must
    // lead to the same options.
    for (const Json& value : {decoded, Json(list), wrapped, Json(dumpJson(wrapped))}) {
        EXPECT_EQ(fusion::readTargets(value), expected) << dumpJson(value).substr(0, 40);
    }
    // Valid JSON that holds no target list means no targets, not an error; this includes text that
    // decodes to a mere string. Just the unparsable text below throws.
    for (const Json& value : {Json(), Json(12), Json("\"text\""), parseJson(std::string(R"({"targets": {}})"))}) {
        EXPECT_TRUE(fusion::readTargets(value).empty());
    }
    EXPECT_THROW(fusion::readTargets(Json("not json")), JsonReadError);
}

TEST(FusionTargets, PairsBuiltFromThePendingTargets)
{
    const std::vector<TargetOption> master {{"M1", 10, 0.5}, {"M2", 11, 0}};
    const std::vector<TargetOption> slave {{"S1", 12, -0.25}};
    std::vector<FusionPair> pairs;

    using fusion::AddPairOutcome;
    EXPECT_EQ(fusion::addPair(pairs, QString("M1"), std::nullopt, master, slave), AddPairOutcome::nothing);
    // An id that is not among the master targets is treated like a missing choice, because there
    // would be no distance or height to copy into the pair.
    EXPECT_EQ(fusion::addPair(pairs, QString("M9"), QString("S1"), master, slave), AddPairOutcome::nothing);
    EXPECT_EQ(fusion::addPair(pairs, QString("M1"), QString("S1"), master, slave), AddPairOutcome::added);
    ASSERT_EQ(pairs.size(), 1u);
    // The key joins both ids with "::"; the form looks up the typed rotation angles under the same
    // key.
    EXPECT_EQ(pairs[0].key(), "M1::S1");
    EXPECT_EQ(pairs[0].c1TD, 10);
    EXPECT_EQ(pairs[0].c1TH, 0.5);
    EXPECT_EQ(pairs[0].c2TD, 12);
    EXPECT_EQ(pairs[0].c2TH, -0.25);
    EXPECT_TRUE(pairs[0].clockwise);
    EXPECT_EQ(pairs[0].rotationAxisXAngle, 0);
    EXPECT_TRUE(pairs[0].dm3dCoff.isEmpty());
    // On an optional such as invertXDirection, || asks whether a value is held, not which, so an
    // explicit false would fail here too.
    EXPECT_FALSE(pairs[0].invertXDirection || pairs[0].invertYDirection || pairs[0].switch3DXY);

    // A master target pairs once; the slave's may be used again.
    EXPECT_EQ(fusion::addPair(pairs, QString("M1"), QString("S1"), master, slave), AddPairOutcome::alreadyAdded);
    // The list offered for the next pair leaves out M1, which keeps a user from running into
    // alreadyAdded.
    EXPECT_EQ(fusion::freeMasterTargets(master, pairs), (std::vector<TargetOption> {{"M2", 11, 0}}));
    EXPECT_EQ(fusion::addPair(pairs, QString("M2"), QString("S1"), master, slave), AddPairOutcome::added);
    EXPECT_EQ(pairs.size(), 2u);
}

// The order pinned here is master, slave, two different devices, pairs, distance, triangle,
// height, window and last the angles. It matters because validate reports a single problem, the
// first one it meets.
TEST(FusionForm, ChecksInTheirOrder)
{
    fusion::FusionForm good;
    good.masterId = QString("m");
    good.slaveId = QString("s");
    // The texts are as a user may leave them: spaces around the distance and an angle are ignored,
    // an empty height means 0, and 360 is still inside the angle's range.
    good.distanceText = " 8.5 ";
    good.heightText = "";
    good.windowText = "3000";
    good.pairs = {pairOf("K1", "P1", 10, 12), pairOf("K2", "P2", 9, 9)};
    good.rotationTexts = {{"K1::P1", " 12.7 "}, {"K2::P2", "360"}};

    // validate returns a variant of the finished data or a FormError; this turns it into an
    // optional in which nullopt means the form is valid.
    const auto problem = [](const fusion::FusionForm& form) {
        const auto result = fusion::validate(form);
        return std::holds_alternative<FormError>(result) ? std::optional<FormError>(std::get<FormError>(result))
                                                         : std::nullopt;
    };
    // The lambda returns nothing, as ASSERT_TRUE requires. A failed assertion leaves just the
    // lambda, before the empty optional is read, and the test goes on with its next case.
    const auto expectProblem = [&](const fusion::FusionForm& form, FormProblem expected, const char* what) {
        const std::optional<FormError> error = problem(form);
        ASSERT_TRUE(error) << what;
        EXPECT_EQ(error->problem, expected) << what;
    };

    const auto result = fusion::validate(good);
    ASSERT_TRUE(std::holds_alternative<FusionData>(result));
    const FusionData& data = std::get<FusionData>(result);
    EXPECT_EQ(data.deviceDistance, 8.5);
    EXPECT_EQ(data.heightDiff, 0);
    EXPECT_EQ(data.aggWindow, 3000);
    // The angle typed into the field counts (floored only when written).
    EXPECT_EQ(data.pairs[0].rotationAxisXAngle, 12.7);
    EXPECT_EQ(data.pairs[1].rotationAxisXAngle, 360);

    // Each case breaks one check and every later one: the earliest is reported.
    auto broken = good;
    // Defects are added from the last check to the first and are not repaired, so each new one has
    // to win over those already there. A c1TD of 1 breaks the triangle because 1 + 8.5 is less
    // than 12.
    broken.rotationTexts.clear();
    broken.windowText = "3000.0";
    broken.heightText = "high";
    broken.pairs[0].c1TD = 1;
    broken.distanceText = "0";
    expectProblem(broken, FormProblem::distanceNotPositive, "distance");
    broken.pairs.clear();
    expectProblem(broken, FormProblem::noPairs, "pairs");
    broken.slaveId = QString("m");
    expectProblem(broken, FormProblem::sameDevices, "same");
    broken.slaveId.reset();
    expectProblem(broken, FormProblem::noSlave, "slave");
    broken.masterId.reset();
    expectProblem(broken, FormProblem::noMaster, "master");

    // The second half runs the other way: it starts with several defects and repairs the one just
    // reported, so the next check in line shows itself.
    auto later = good;
    later.rotationTexts.clear();
    // Its value is positive, yet the decimal point alone makes the text invalid: the window has to
    // be typed as a whole number.
    later.windowText = "3000.0";
    later.heightText = "high";
    later.pairs[1].c2TD = 0.5; // 9 + 0.5 > 8.5, 9 + 8.5 > 0.5, but 0.5 + 8.5 = 9: not strictly
    const std::optional<FormError> triangle = problem(later);
    ASSERT_TRUE(triangle);
    // This error also names the pair, by its master and slave target ids. The first pair is a
    // valid triangle, so K2 and P2 must be the ones reported.
    EXPECT_EQ(*triangle, (FormError {FormProblem::noTriangle, "K2", "P2"}));
    later.pairs[1].c2TD = 9;
    expectProblem(later, FormProblem::heightInvalid, "height");
    later.heightText = " -1.5 ";
    expectProblem(later, FormProblem::windowNotPositive, "window");
    later.windowText = "2000";
    // The map is empty, and a pair without an entry is treated like one whose text is no number.
    expectProblem(later, FormProblem::angleNotNumber, "missing angle field");
    // Both ends of the range belong to it: 360 passed in the good form and 0 passes below, while
    // 360.5 and -0.1 are refused.
    later.rotationTexts = {{"K1::P1", "10"}, {"K2::P2", "360.5"}};
    expectProblem(later, FormProblem::angleOutOfRange, "angle range");
    later.rotationTexts["K2::P2"] = "-0.1";
    expectProblem(later, FormProblem::angleOutOfRange, "negative angle");
    later.rotationTexts["K2::P2"] = "0";
    EXPECT_FALSE(problem(later));
}

TEST(FusionForm, TypedNumbersMustBeFinite)
{
    fusion::FusionForm form;
    form.masterId = QString("m");
    form.slaveId = QString("s");
    form.distanceText = "8";
    form.heightText = "0";
    form.windowText = "3000";
    form.pairs = {pairOf("K1", "P1", 10, 12)};
    form.rotationTexts = {{"K1::P1", "0"}};
    struct Field {
        // A pointer to member lets one loop overwrite each text field in turn and compare it with
        // the problem that belongs to it.
        QString fusion::FusionForm::*text;
        FormProblem problem;
    };
    // Number parsers commonly accept the nan and inf spellings, and 1e999 is beyond the largest
    // double, so a check for "is a number" alone would let them through.
    for (const char* typed : {"nan", "NaN", "inf", "-inf", "1e999", "", "abc"}) {
        for (const Field field : {Field {&fusion::FusionForm::distanceText, FormProblem::distanceNotPositive},
                 Field {&fusion::FusionForm::heightText, FormProblem::heightInvalid},
                 Field {&fusion::FusionForm::windowText, FormProblem::windowNotPositive}}) {
            if (field.text == &fusion::FusionForm::heightText && QString(typed).isEmpty()) {
                continue; // an empty height is 0
            }
            // A fresh copy for each case keeps it to one defect; otherwise an earlier check would
            // hide the one under test.
            auto f = form;
            f.*field.text = typed;
            const auto result = fusion::validate(f);
            ASSERT_TRUE(std::holds_alternative<FormError>(result)) << typed;
            EXPECT_EQ(std::get<FormError>(result).problem, field.problem) << typed;
        }
        auto f = form;
        // Unlike the height, an empty angle is an error, so the empty text is not skipped here.
        f.rotationTexts["K1::P1"] = typed;
        const auto result = fusion::validate(f);
        ASSERT_TRUE(std::holds_alternative<FormError>(result)) << typed;
        EXPECT_EQ(std::get<FormError>(result).problem, FormProblem::angleNotNumber) << typed;
    }
}

// Whole numbers are shown without decimals, others with three. The test for "whole" allows for
// small errors: 2.999996 is off by 0.000004 and shows as "3", where plain three-decimal output
// would give "3.000".
TEST(FusionForm, NumberFormOfTheEditor)
{
    const std::pair<double, QString> cases[] = {
        {0, "0"},
        {12, "12"},
        {12.5, "12.500"},
        {45.25, "45.250"},
        {2.999996, "3"},
        {-1.0000001, "-1"},
        {0.1234, "0.123"},
        {-0.5, "-0.500"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(fusion::formatNumber(value), text) << value;
    }
}

// The match is on the exact text: another case or a leading space is enough to fail.
TEST(FusionModels, PlatformTypeMatchesAModelCodeExactly)
{
    EXPECT_TRUE(fusion::isFusionModelType("M4R"));
    EXPECT_FALSE(fusion::isFusionModelType("m4r"));
    EXPECT_FALSE(fusion::isFusionModelType(" M4R"));
    EXPECT_FALSE(fusion::isFusionModelType(""));
    EXPECT_FALSE(fusion::isFusionModelType("default"));
    // The project pages' own test is the lenient one.
    EXPECT_TRUE(DeviceSpec::isKnownModel("m4r"));
}

// The role decides which id of an item must equal the own device's id; the query is then trimmed
// and searched, ignoring case, in the names and ids. "  NORTH " therefore finds "Bridge North",
// and "tunnel" finds nothing among the master's items, since that name belongs to the slave's.
TEST(FusionList, RoleThenQueryOnNamesAndIds)
{
    const auto item = [](const QString& master, const QString& masterId, const QString& slave, const QString& slaveId) {
        FusionItem i;
        i.masterName = master;
        i.slaveName = slave;
        i.data.masterId = masterId;
        i.data.slaveId = slaveId;
        return i;
    };
    const std::vector<FusionItem> items {
        item("Me", "me-1", "Bridge North", "b-7"),
        item("Tunnel", "T-2", "Me", "me-1"),
        item("Me", "me-1", "Gate", "G-9"),
    };
    struct Case {
        fusion::Role role;
        QString query;
        // Indexes into items; the filter has to keep their order.
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {fusion::Role::master, "", {0, 2}},
        {fusion::Role::slave, "", {1}},
        {fusion::Role::master, "  NORTH ", {0}},
        {fusion::Role::master, "g-9", {2}}, // an id only
        {fusion::Role::master, "tunnel", {}}, // the other role's item
        {fusion::Role::slave, "ME-1", {1}},
    };
    for (const Case& c : cases) {
        std::vector<FusionItem> expected;
        for (std::size_t i : c.kept) {
            expected.push_back(items[i]);
        }
        EXPECT_EQ(fusion::filterItems(items, "me-1", c.role, c.query), expected) << c.query.toStdString();
    }
    // An unknown own device matches no item, even with an empty query.
    EXPECT_TRUE(fusion::filterItems(items, "", fusion::Role::master, "").empty());
}

// Adding trims the name and ignores an entry with an empty id or a blank name. After its
// replacement, id 1 sorts as "Delta", between "Alpha" and "gamma", and not where "beta" stood.
TEST(FusionDevices, OptionsOncePerIdSortedByNameIgnoringCase)
{
    fusion::DeviceOptions options;
    options.add("1", " beta ");
    options.add("2", "Alpha");
    options.add("", "No id");
    options.add("3", "   ");
    options.add("4", "gamma");
    options.add("1", "Delta"); // replaces, keeps one entry
    EXPECT_EQ(options.sorted(), (std::vector<FusionDeviceOption> {{"2", "Alpha"}, {"1", "Delta"}, {"4", "gamma"}}));
}

// The master is the chosen one if still offered, else the open device, else the first option. The
// slave is kept if it is offered and differs from that resulting master; it is not filled in
// otherwise. With x and open chosen, x is gone, the master becomes open, and the slave is cleared
// because it would now be the same device.
TEST(FusionDevices, PresetForANewPairing)
{
    const std::vector<FusionDeviceOption> options {{"a", "A"}, {"b", "B"}, {"open", "Open"}};
    using C = fusion::ChosenDevices;
    struct Case {
        C chosen;
        std::optional<QString> open;
        std::vector<FusionDeviceOption> options;
        C expected;
    };
    const Case cases[] = {
        {{}, QString("open"), options, {QString("open"), std::nullopt}},
        {{}, QString("gone"), options, {QString("a"), std::nullopt}},
        {{}, std::nullopt, {}, {}},
        {{QString("b"), QString("b")}, QString("open"), options, {QString("b"), std::nullopt}},
        {{QString("x"), QString("a")}, QString("open"), options, {QString("open"), QString("a")}},
        {{QString("a"), QString("y")}, QString("open"), options, {QString("a"), std::nullopt}},
        {{QString("x"), QString("open")}, QString("open"), options, {QString("open"), std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fusion::presetDevices(c.options, c.chosen, c.open), c.expected)
            << c.chosen.masterId.value_or("-").toStdString() << " " << c.chosen.slaveId.value_or("-").toStdString();
    }
}
