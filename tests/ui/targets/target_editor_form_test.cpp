// The target editor's rules: initial texts, the save's checks in their order, the
// target a save builds, and the cruise and linked-target entries.
#include "ui/targets/logic/target_editor_form.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Problem = TargetEditorForm::Problem;
using Option = TargetEditorForm::CruiseOption;

// Path and point have no defaults, so each call shows whether the target has them. The link is
// optional, and a target that has one can't be offered as a link itself.
Target onPath(const QString& id, std::optional<std::int64_t> path, std::optional<std::int64_t> point,
    std::optional<QString> link = std::nullopt)
{
    Target t;
    t.targetId = id;
    t.cruisingPath = path;
    t.cruisingPoint = point;
    t.linkId = std::move(link);
    return t;
}

// A target that passes the distance and altitude checks as it stands, so a test that changes one
// field sees the effect of that field alone.
Target editable()
{
    Target t;
    t.targetId = QStringLiteral("T_05");
    t.actualMeasureDistance = 50;
    t.heightDiff = 0;
    t.targetModel = QStringLiteral("RA4");
    t.roi = ROI {1471, 743, 901, 677, 1, 1};
    return t;
}

TEST(TargetEditorFormTest, SaveChecksRunInOrderAndStopAtTheFirstFailure)
{
    const QList<Target> existing {onPath("T_01", std::nullopt, std::nullopt)};
    // The texts are kept as typed, blanks included, since trimming is part of the rules. " T_01 "
    // must still clash with T_01, and " 1 " is a valid weight.
    struct Case {
        const char* name;
        bool create;
        bool rotatable;
        const char* id;
        const char* height;
        const char* distance;
        const char* weight;
        std::optional<std::int64_t> path;
        std::optional<std::int64_t> point;
        // The order is id, altitude, distance, weight, then path and point. The row with "T-01"
        // and three bad numbers must report just the id. Weight accepts 0 and 1 themselves, so
        // 1.01 and -0.1 lie just outside.
        Problem problem;
        // A question to the operator, not a problem: it is set while the problem is None. A caller
        // has to look at both before it saves.
        bool askNoCruise;
    };
    const std::vector<Case> cases {
        {"a plain id passes", true, false, "T_02", "0", "50", "", {}, {}, Problem::None, false},
        {"a hyphen", true, false, "T-01", "0", "50", "", {}, {}, Problem::IdCharacters, false},
        {"a blank inside", true, false, " T 01 ", "0", "50", "", {}, {}, Problem::IdCharacters, false},
        {"a Chinese character", true, false, "标靶1", "0", "50", "", {}, {}, Problem::IdCharacters, false},
        {"editing never tests the id", false, false, "T-01", "0", "50", "", {}, {}, Problem::None, false},
        {"the id comes before the numbers", true, false, "T-01", "x", "x", "x", {}, {}, Problem::IdCharacters, false},
        {"an existing id", true, false, " T_01 ", "0", "50", "", {}, {}, Problem::IdExists, false},
        {"another letter case is another id", true, false, "t_01", "0", "50", "", {}, {}, Problem::None, false},
        {"an empty id passes", true, true, "", "0", "50", "", 1, 2, Problem::None, false},
        {"an emptied altitude", true, false, "A", "", "", "", {}, {}, Problem::InvalidAltitude, false},
        {"altitude nan", true, false, "A", "nan", "50", "", {}, {}, Problem::InvalidAltitude, false},
        {"an emptied distance", true, false, "A", "-1.5", " ", "", {}, {}, Problem::InvalidDistance, false},
        {"distance inf", true, false, "A", "0", "inf", "", {}, {}, Problem::InvalidDistance, false},
        {"distance 1e999", true, false, "A", "0", "1e999", "", {}, {}, Problem::InvalidDistance, false},
        {"a negative distance passes", true, false, "A", "0", "-3", "", {}, {}, Problem::None, false},
        {"weight 0", true, false, "A", "0", "50", "0", {}, {}, Problem::None, false},
        {"weight 1", true, false, "A", "0", "50", " 1 ", {}, {}, Problem::None, false},
        {"weight 1.01", true, false, "A", "0", "50", "1.01", {}, {}, Problem::InvalidWeight, false},
        {"weight -0.1", true, false, "A", "0", "50", "-0.1", {}, {}, Problem::InvalidWeight, false},
        {"weight text", true, false, "A", "0", "50", "half", {}, {}, Problem::InvalidWeight, false},
        {"weight -inf", true, false, "A", "0", "50", "-inf", {}, {}, Problem::InvalidWeight, false},
        {"a path without point", true, true, "A", "0", "50", "", 1, {}, Problem::SelectPoint, false},
        {"a point without path", true, true, "A", "0", "50", "", {}, 3, Problem::SelectPath, false},
        {"neither path nor point asks", true, true, "A", "0", "50", "", {}, {}, Problem::None, true},
        {"a fixed model never asks", true, false, "A", "0", "50", "", {}, {}, Problem::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetEditorForm form(c.create, editable(), c.rotatable);
        // One id holds Chinese characters, so the bytes must be read as UTF-8.
        form.idText = QString::fromUtf8(c.id);
        form.heightText = QString::fromUtf8(c.height);
        form.distanceText = QString::fromUtf8(c.distance);
        form.weightText = QString::fromUtf8(c.weight);
        form.path = c.path;
        form.point = c.point;
        const TargetEditorForm::Check check = form.check(existing);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(check.askNoCruise, c.askNoCruise);
        // The edited target has no link and none is chosen, so there is never a link question in
        // these rows.
        EXPECT_FALSE(check.askLink);
    }
}

TEST(TargetEditorFormTest, OpensWithTheTargetsValuesInTheirTextForms)
{
    Target t = editable();
    // A target without a height difference must open with "0". An empty text would fail the
    // altitude check on the next save.
    t.heightDiff.reset();
    t.irAutoPolicy = IrAutoPolicy {0.25, IrRecoveryClass::critical};
    t.role = QStringLiteral("Base");
    const TargetEditorForm form(false, t, true);
    // The distance keeps one decimal even for a whole number, while a weight of 1.0 is shown as
    // "1" below.
    EXPECT_EQ(form.distanceText, "50.0");
    EXPECT_EQ(form.heightText, "0");
    EXPECT_EQ(form.weightText, "0.25");
    // The form turns the stored role "Base" into "RP".
    EXPECT_EQ(form.role, "RP");
    EXPECT_EQ(TargetEditorForm::weightTextOf(IrAutoPolicy {1.0, std::nullopt}), "1");
    EXPECT_EQ(TargetEditorForm::weightTextOf(IrAutoPolicy {std::nullopt, std::nullopt}), "");
    // No value gives an empty text, so a missing number can be told from a 0.
    EXPECT_EQ(TargetEditorForm::decimalText(std::nullopt), "");
    EXPECT_EQ(TargetEditorForm::decimalText(-2.5), "-2.5");
    EXPECT_EQ(TargetEditorForm::modelIndex("RA2"), 3);
    // An empty model and an unknown one both select the first entry, so the index can always be
    // used on the list.
    EXPECT_EQ(TargetEditorForm::modelIndex(""), 0);
    EXPECT_EQ(TargetEditorForm::modelIndex("RA9"), 0);
}

TEST(TargetEditorFormTest, SaveBuildsACopyWithThePolicyRuleAndTheRoiKept)
{
    // Saving a weight always writes the recovery class ignored, even over critical. Clearing the
    // weight keeps the policy and empties just its number. A target that had no policy gets none
    // from blank text.
    struct Case {
        const char* name;
        std::optional<IrAutoPolicy> before;
        const char* weight;
        std::optional<IrAutoPolicy> after;
    };
    const std::vector<Case> cases {
        {"a weight gives a policy", std::nullopt, "0.5", IrAutoPolicy {0.5, IrRecoveryClass::ignored}},
        {"a cleared weight keeps a policy without weight", IrAutoPolicy {0.3, IrRecoveryClass::critical}, "",
            IrAutoPolicy {std::nullopt, IrRecoveryClass::ignored}},
        {"no weight and no policy stays without", std::nullopt, " ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t = editable();
        t.irAutoPolicy = c.before;
        // Path 4 and point 1 are set on the target itself, so they can be told from the path 9
        // typed into the form.
        t.cruisingPath = 4;
        t.cruisingPoint = 1;
        TargetEditorForm form(false, t, false);
        form.weightText = QString::fromUtf8(c.weight);
        form.distanceText = QStringLiteral(" 12.5 ");
        form.heightText = QStringLiteral("-1");
        form.isBasePoint = true;
        // An empty choice of role is saved as "MP".
        form.chooseRole(QString());
        form.path = 9; // a fixed model keeps the passed target's cruise values
        // The form builds a new target. The one it was opened with stays as it was, which is why
        // t.roi can serve as the expected value below.
        const Target built = form.build();
        EXPECT_EQ(built.irAutoPolicy, c.after);
        EXPECT_EQ(built.actualMeasureDistance, 12.5);
        EXPECT_EQ(built.heightDiff, -1.0);
        EXPECT_TRUE(built.basePoint);
        EXPECT_EQ(built.role, "MP");
        EXPECT_EQ(built.roi, t.roi) << "the device's ROI is kept exactly";
        EXPECT_EQ(built.cruisingPath, 4);
        EXPECT_EQ(built.cruisingPoint, 1);
    }
    TargetEditorForm motorised(true, editable(), true);
    motorised.idText = QStringLiteral(" T_09 ");
    // Point 5 is chosen under path 2, and the change to path 3 must drop it. Otherwise a save
    // could pair path 3 with a point of another path.
    motorised.choosePath(2);
    motorised.point = 5;
    motorised.choosePath(3);
    EXPECT_FALSE(motorised.point) << "a new path clears the point";
    // Point 0 is set on purpose: the build must keep it as a real point and not treat it as
    // missing.
    motorised.point = 0;
    const Target built = motorised.build();
    // The blanks around the typed id are gone from the saved one.
    EXPECT_EQ(built.targetId, "T_09");
    EXPECT_EQ(built.cruisingPath, 3);
    EXPECT_EQ(built.cruisingPoint, 0);
}

TEST(TargetEditorFormTest, CruiseEntriesComeFromTheOptionsElseFromTheTargets)
{
    // The paths and points are out of order, and T4 has neither, so the entries must be sorted,
    // freed of repeats and cleared of empty values.
    const QList<Target> targets {onPath("T3", 2, 4), onPath("T1", 2, 1), onPath("T2", 5, 0), onPath("T4", {}, {})};
    TargetEditorForm form(true, editable(), true);
    // Without options: the targets' numbers, the next path after the largest.
    EXPECT_EQ(form.pathOptions(targets), (QList<Option> {{2, false, false}, {5, false, false}, {6, false, true}}));
    EXPECT_TRUE(form.pointOptions(targets).isEmpty()) << "no path chosen";
    form.choosePath(2);
    // Path 2 has points 1 and 4. The new entry is 5, one after the largest, and the gap at 2 and 3
    // is not filled.
    EXPECT_EQ(form.pointOptions(targets), (QList<Option> {{1, false, false}, {4, false, false}, {5, false, true}}));
    form.choosePath(6);
    EXPECT_EQ(form.pointOptions(targets), (QList<Option> {{0, false, true}})) << "a new path starts at point 0";
    // With no targets at all, path numbers start at 1, while the points of a new path start at 0.
    EXPECT_EQ(form.pathOptions({}).last(), (Option {1, false, true}));

    // With options: every path, fallbacks marked, and each path's next point except
    // on a fallback path.
    AvailableCruisePathData data;
    // Paths 1 and 3 alone would suggest 4, so the 7 shows that the next path is taken from the
    // device's data and not counted.
    data.nextPathId = 7;
    AvailableCruisePath p3;
    p3.id = 3;
    // The largest point is 4, so the 9 in the result can only come from this field.
    p3.nextPointId = 9;
    p3.points = {{4, false, 1}, {2, false, 0}};
    AvailableCruisePath p1;
    p1.id = 1;
    // The reference is left at its defaults. That it is present is enough to mark the path as a
    // fallback.
    p1.fallbackFor = FallbackForRef {};
    p1.points = {{0, false, 0}};
    data.paths = {p3, p1};
    form.options = data;
    // Once options are set, the targets' paths 2 and 5 are no longer offered, although the same
    // targets are passed in.
    EXPECT_EQ(form.pathOptions(targets), (QList<Option> {{1, true, false}, {3, false, false}, {7, false, true}}));
    form.choosePath(3);
    EXPECT_EQ(form.pointOptions(targets), (QList<Option> {{2, false, false}, {4, false, false}, {9, false, true}}));
    form.choosePath(1);
    EXPECT_EQ(form.pointOptions(targets), (QList<Option> {{0, false, false}}));

    // The words are handed in by the caller, so the label works in each language. The fallback
    // mark has a blank before its bracket and the create mark has none.
    EXPECT_EQ(TargetEditorForm::cruiseLabel({2, true, false}, "Path", "Fallback", "Create"), "Path 2 (Fallback)");
    EXPECT_EQ(TargetEditorForm::cruiseLabel({3, false, true}, "Path", "Fallback", "Create"), "Path 3(Create)");
    EXPECT_EQ(TargetEditorForm::cruiseLabel({4, false, false}, "Point", "Fallback", "Create"), "Point 4");
}

TEST(TargetEditorFormTest, LinkedTargetEntriesAndTheLinkQuestion)
{
    // Each target but T01 and T02 breaks one rule: T_05 is the edited target itself, T03 has no
    // path, and T04 is already linked to T01.
    const QList<Target> targets {onPath("T_05", 1, 1), onPath("T02", 1, 2), onPath("T01", 3, 0), onPath("T03", {}, 1),
        onPath("T04", 1, 3, QStringLiteral("T01"))};
    TargetEditorForm form(false, editable(), true);
    using Link = TargetEditorForm::LinkOption;
    EXPECT_EQ(form.linkOptions(targets), (QList<Link> {{"T01", 3, 0}, {"T02", 1, 2}}))
        << "not itself, not without path or point, not a linked target; sorted";
    EXPECT_TRUE(form.linkEditable());
    // The form opened without a link, so choosing T02 is a change, and that is what makes the
    // check ask.
    form.linkId = QStringLiteral("T02");
    form.path = 1;
    form.point = 1;
    EXPECT_TRUE(form.check(targets).askLink);
    EXPECT_EQ(TargetEditorForm::linkLabel({"T01", 1, 2}, "Path", "Point"), "T01(Path1/Point2)");

    Target linked = editable();
    // The linked target is not in the list. Its entry is still added, without path or point, so
    // the form can show the stored link.
    linked.linkId = QStringLiteral("GONE");
    TargetEditorForm fixedLink(false, linked, true);
    // A link that was stored before the form opened can't be changed here, in contrast to the form
    // above that opened without one.
    EXPECT_FALSE(fixedLink.linkEditable());
    EXPECT_EQ(fixedLink.linkOptions(targets).last(), (Link {"GONE", std::nullopt, std::nullopt}));
    EXPECT_FALSE(fixedLink.check(targets).askLink) << "an unchanged link asks nothing";
}

} // namespace
