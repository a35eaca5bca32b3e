// The motorised managers' rules: the direction pad's step, the cruise filter and its
// choices, new J4 ids, the cruise path popup's order, reorder and deletes, the nearest
// stored point, the 720-view initialisation checks and the batch test's choices.
#include "ui/targets/logic/motor_target_rules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace motortargets;

namespace {

// Every argument but the id has a default, so a call names just what its test varies. A bare
// target("x") sits on camera 0 with no path, no point and no transition relation.
Target target(const QString& id, std::int64_t camera = 0, std::optional<std::int64_t> path = {},
    std::optional<std::int64_t> point = {}, std::optional<QList<std::int64_t>> transitions = {})
{
    Target t;
    t.targetId = id;
    t.cameraId = camera;
    t.cruisingPath = path;
    t.cruisingPoint = point;
    t.transitionRelation = transitions;
    return t;
}

// Id and order are set apart because the layout sorts by order first. An empty fallback makes a
// primary path, while a FallbackForRef names the primary path by its id.
CruisePath path(
    std::int64_t id, std::int64_t order, std::optional<FallbackForRef> fallback = {}, QList<CruisePoint> points = {})
{
    CruisePath p;
    p.id = id;
    p.order = order;
    p.fallbackFor = fallback;
    p.cruisePoints = points;
    return p;
}

// The y angle comes before the x angle. The nearest-point test relies on this: motor 1 is compared
// with yAngle and motor 2 with xAngle.
CruisePoint point(std::int64_t id, double yAngle, double xAngle)
{
    CruisePoint p;
    p.id = id;
    p.yAngle = yAngle;
    p.xAngle = xAngle;
    return p;
}

// Reduces the targets to their ids in list order, so one comparison checks both which targets are
// there and how they are sorted.
QStringList ids(const QList<Target>& targets)
{
    QStringList out;
    for (const Target& t : targets)
        out << t.targetId;
    return out;
}

QList<std::int64_t> pathIds(const QList<CruisePath>& paths)
{
    QList<std::int64_t> out;
    for (const CruisePath& p : paths)
        out << p.id;
    return out;
}

} // namespace

TEST(MotorTargetRulesTest, OperatorNumbersMustBeFinite)
{
    // "1e999" looks like a number but overflows a double, so it must be refused like the words for
    // infinity and NaN.
    for (const char* text : {"nan", "inf", "-inf", "1e999", "", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(finiteNumber(QString::fromLatin1(text)));
        // Text that gives no finite number falls back to a speed of 20 here. directionStep
        // differs: it reports such a speed as an error.
        EXPECT_EQ(moveSpeed(QString::fromLatin1(text)), 20.0);
    }
    EXPECT_EQ(finiteNumber(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_EQ(moveSpeed(QStringLiteral("-4")), -4.0); // no range check on a move's speed
    EXPECT_EQ(integerNumber(QStringLiteral("-3")), -3);
    // A fraction is refused and not cut down to 1.
    EXPECT_FALSE(integerNumber(QStringLiteral("1.5")));
    EXPECT_FALSE(integerNumber(QStringLiteral("nan")));
}

TEST(MotorTargetRulesTest, DirectionStepChecksStepBeforeSpeedAndReducesModulo360)
{
    using E = DirectionStep::Error;
    // The expected motor and delta are 0 in each error row, so a refused step carries no move. In
    // the good rows up and down turn motor 1, left and right motor 2, and down and right are
    // negative. Whole turns drop out: 725 leaves 5 after two turns, and 370.5 to the right becomes
    // -10.5. A step of 360 is accepted and gives a delta of 0.
    struct Case {
        Direction direction;
        const char* step;
        const char* speed;
        E error;
        int motor;
        double delta;
    } cases[] = {
        {Direction::up, "3", "20", E::none, 1, 3},
        {Direction::down, "3", "20", E::none, 1, -3},
        {Direction::left, "3", "20", E::none, 2, 3},
        {Direction::right, "3", "20", E::none, 2, -3},
        {Direction::up, "360", "20", E::none, 1, 0},
        {Direction::up, "725", "20", E::none, 1, 5},
        {Direction::right, "370.5", "20", E::none, 2, -10.5},
        {Direction::up, "0", "0", E::step, 0, 0}, // the step is tested first
        {Direction::up, "-1", "20", E::step, 0, 0},
        {Direction::up, "nan", "20", E::step, 0, 0},
        {Direction::up, "inf", "20", E::step, 0, 0},
        {Direction::up, "x", "20", E::step, 0, 0},
        {Direction::up, "3", "0", E::speed, 0, 0},
        {Direction::up, "3", "-1", E::speed, 0, 0},
        {Direction::up, "3", "1e999", E::speed, 0, 0},
        {Direction::up, "3", "", E::speed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " / " + c.speed);
        const DirectionStep s = directionStep(c.direction, QString::fromLatin1(c.step), QString::fromLatin1(c.speed));
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.motorId, c.motor);
        EXPECT_DOUBLE_EQ(s.delta, c.delta);
        // Checked on the error rows too: even for the speed text "1e999" the result must hold no
        // infinity or NaN.
        EXPECT_TRUE(std::isfinite(s.speed));
    }
}

TEST(MotorTargetRulesTest, CruiseFilterAndChoices)
{
    // B stands at point 1 of path 1 and is also a transition target of point 2. C is alone on
    // camera 1 and path 2, and D has neither path nor point.
    const QList<Target> targets {
        target("A", 0, 1, 0),
        target("B", 0, 1, 1, QList<std::int64_t> {2}),
        target("C", 1, 2, 0),
        target("D", 0),
        target("E", 0, 1, 3),
    };
    // An empty path means no filter at all, and an empty point means the whole path. Point 0 is a
    // real point: {1, 0} passes A alone, where {1, empty} passes A, B and E.
    struct Case {
        std::optional<std::int64_t> path;
        std::optional<std::int64_t> point;
        QStringList passing;
    } cases[] = {
        {{}, {}, {"A", "B", "C", "D", "E"}},
        {{}, 1, {"A", "B", "C", "D", "E"}}, // a point without a path filters nothing
        {1, {}, {"A", "B", "E"}},
        {1, 0, {"A"}},
        {1, 2, {"B"}}, // B is a transition target of point 2
        {2, 0, {"C"}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        QList<Target> passing;
        for (const Target& t : targets)
            if (passesCruiseFilter(t, c.path, c.point))
                passing << t;
        // The -1 just labels an empty choice in the failure message. It is never passed to the
        // filter.
        EXPECT_EQ(ids(passing), c.passing) << c.path.value_or(-1) << "/" << c.point.value_or(-1);
    }
    // Each path is offered once and in ascending order. C's path counts although C is on another
    // camera, and D adds nothing.
    EXPECT_EQ(pathChoices(targets), (QList<std::int64_t> {1, 2}));
    EXPECT_EQ(pointChoices(targets, 1, false), (QList<std::int64_t> {0, 1, 3}));
    // The flag adds the points that targets reach by transition. B's relation to point 2 fills the
    // gap between 1 and 3, though no target has 2 as its own point.
    EXPECT_EQ(pointChoices(targets, 1, true), (QList<std::int64_t> {0, 1, 2, 3}));
    EXPECT_TRUE(pointChoices(targets, 9, true).isEmpty());
}

TEST(MotorTargetRulesTest, NewJ4IdsCountUpWhileTakenOnAnyCamera)
{
    EXPECT_EQ(nextJ4TargetId({}), QStringLiteral("T_01"));
    // The first number tried is the count of targets plus one. Four targets on two cameras give
    // T_05, so the cameras are counted together.
    EXPECT_EQ(nextJ4TargetId({target("x"), target("y"), target("z", 1), target("w", 1)}), QStringLiteral("T_05"));
    // Two targets start the search at T_03. That id is taken, and T_04 is taken on camera 1, so
    // the count goes on to T_05.
    EXPECT_EQ(nextJ4TargetId({target("T_03"), target("T_04", 1)}), QStringLiteral("T_05"));
    QList<Target> many;
    for (int i = 0; i < 120; ++i)
        many << target(QStringLiteral("n%1").arg(i));
    // The two digits are a minimum width: 120 targets give T_121, not a shortened number.
    EXPECT_EQ(nextJ4TargetId(many), QStringLiteral("T_121"));
}

TEST(MotorTargetRulesTest, PathLayoutGroupsFallbacksAndSetsOrphansLast)
{
    // The paths are handed over out of order on purpose, so the results below show the sorting of
    // the layout and not the order of the input.
    const PathLayout layout = layoutPaths({
        path(5, 2), path(7, 1, FallbackForRef {3, std::nullopt}), path(3, 1), path(8, 1, FallbackForRef {3, 0}),
        path(6, 0, FallbackForRef {3, std::nullopt}),
        path(9, 0, FallbackForRef {42, std::nullopt}), // its primary is gone
        path(4, 1), // a repeated order: the id decides
        path(10, 0, FallbackForRef {7, std::nullopt}), // a fallback of a fallback
    });
    // Just the primary paths 3, 4 and 5 form groups. Paths 3 and 4 share order 1, so the lower id
    // goes first, and path 5 with order 2 follows.
    ASSERT_EQ(layout.groups.size(), 3);
    EXPECT_EQ(layout.groups[0].primary.id, 3);
    // Fallbacks sort by the same rule: 6 has order 0, then 7 and 8 share order 1 and their ids
    // decide.
    EXPECT_EQ(pathIds(layout.groups[0].fallbacks), (QList<std::int64_t> {6, 7, 8}));
    EXPECT_EQ(layout.groups[1].primary.id, 4);
    EXPECT_EQ(layout.groups[2].primary.id, 5);
    // Path 10 refers to path 7, which exists but is itself a fallback and so heads no group. It
    // ends up with path 9, whose primary 42 is not in the list.
    EXPECT_EQ(pathIds(layout.orphans), (QList<std::int64_t> {9, 10}));

    // The fallbacks are removed before their primary path. The other way round, a deletion that
    // stops halfway would leave fallbacks pointing at a path that is gone.
    EXPECT_EQ(deletionOrder(layout, 3), (QList<std::int64_t> {6, 7, 8, 3}));
    EXPECT_EQ(deletionOrder(layout, 4), (QList<std::int64_t> {4}));
    // An orphan belongs to no group and is deleted by itself.
    EXPECT_EQ(deletionOrder(layout, 9), (QList<std::int64_t> {9}));
}

TEST(MotorTargetRulesTest, SwapRenumbersTheWholeGroup)
{
    // The stored orders 4, 4 and 9 hold a tie and a gap. Exchanging the orders of the first two
    // paths would change nothing, which is why a swap has to number the whole group anew.
    const QList<CruisePath> group {path(3, 4), path(4, 4), path(5, 9)};
    const auto down = swapInGroup(group, 0, 1);
    ASSERT_TRUE(down);
    // Moving index 0 down by one gives the sequence 4, 3, 5, and the orders are then counted from
    // 1. Path 5 did not move but still goes from 9 to 3.
    const QList<SetCruisePathConfigItem> expected {
        {4, 1, std::nullopt},
        {3, 2, std::nullopt},
        {5, 3, std::nullopt},
    };
    EXPECT_EQ(*down, expected);
    // Index 2 moved up gives 3, 5, 4, so path 5 stands at index 1 with order 2.
    EXPECT_EQ(swapInGroup(group, 2, -1)->at(1), (SetCruisePathConfigItem {5, 2, std::nullopt}));
    // A move past either end gives no result at all, so the caller has nothing to send. A group of
    // one path can't move either way.
    EXPECT_FALSE(swapInGroup(group, 0, -1));
    EXPECT_FALSE(swapInGroup(group, 2, 1));
    EXPECT_FALSE(swapInGroup({path(1, 1)}, 0, 1));
}

TEST(MotorTargetRulesTest, OnlyTheHighestPointOfAPrimaryPathCanBeDeleted)
{
    // Point 2 is stored in the middle, so the test tells the highest id from the last position in
    // the list.
    const CruisePath primary = path(1, 1, {}, {point(0, 0, 0), point(2, 0, 0), point(1, 0, 0)});
    EXPECT_TRUE(canDeletePoint(primary, 2));
    EXPECT_FALSE(canDeletePoint(primary, 1));
    EXPECT_FALSE(canDeletePoint(primary, 0));
    // Point 0 is the highest point here but also the only one, and it can't be deleted.
    EXPECT_FALSE(canDeletePoint(path(1, 1, {}, {point(0, 0, 0)}), 0));
    // Point 1 is the highest of two, so the refusal comes from the path being a fallback.
    EXPECT_FALSE(canDeletePoint(path(2, 1, FallbackForRef {1, std::nullopt}, {point(0, 0, 0), point(1, 0, 0)}), 1));
    EXPECT_FALSE(canDeletePoint(path(1, 1), 1));
}

TEST(MotorTargetRulesTest, NearestStoredPointToTheMotorAngles)
{
    const QList<Target> targets {
        target("A", 0, 2, 5), // a placeholder the device does not know
        target("B", 0, 1, 1, QList<std::int64_t> {0}),
    };
    const QList<CruisePath> paths {
        path(1, 1, {}, {point(0, 10, 100), point(1, 20, 200), point(2, 10, 300)}),
        path(3, 2, {}, {point(0, 10, 100)}), // ties with 1/0: the first wins
    };
    // The targets' points come first, in target order, followed by points found only in the paths.
    // Point 1/1 occurs in both and is listed once, with its angles taken from the path.
    const QList<KnownPoint> known = knownPoints(targets, paths);
    QList<std::pair<std::int64_t, std::int64_t>> order;
    for (const KnownPoint& k : known)
        order << std::pair {k.path, k.point};
    EXPECT_EQ(order, (QList<std::pair<std::int64_t, std::int64_t>> {{2, 5}, {1, 1}, {1, 0}, {1, 2}, {3, 0}}));
    // The device has no path 2 with a point 5, so the entry keeps no angles. It stays in the list
    // but can't be the nearest.
    EXPECT_FALSE(known[0].motor1Angle);
    // A path without points is still known.
    EXPECT_EQ(knownPaths(targets, {path(4, 1), paths[1], paths[0]}), (QList<std::int64_t> {2, 1, 4, 3}));

    // Worked distances: for 19/190 point 1/1 is off by 1 and 10, while 1/0 is off by 9 and 90.
    // With motor 2 alone at 290, the x angles 100, 200 and 300 are 190, 90 and 10 away, so 1/2
    // wins.
    struct Case {
        std::optional<double> motor1;
        std::optional<double> motor2;
        std::optional<std::pair<std::int64_t, std::int64_t>> expected;
    } cases[] = {
        {19, 190, std::pair {1, 1}},
        // equal to 3/0: the first in order
        {10, 110, std::pair {1, 0}},
        // a Z5: the second motor alone
        {std::nullopt, 290, std::pair {1, 2}},
        {21, std::nullopt, std::pair {1, 1}},
        // NaN never wins
        {NAN, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const Nearest n = nearestPoint(known, c.motor1, c.motor2);
        // Even a NaN counts as an angle that was given. That case ends with no point, not with
        // noAngles.
        EXPECT_FALSE(n.noAngles);
        // This has to stop the test on a mismatch, since the optional point is read just below.
        ASSERT_EQ(n.point.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ((std::pair {n.point->path, n.point->point}), *c.expected);
        }
    }
    // Missing both motor angles is reported apart from having angles but no point to match, so a
    // caller can tell the two apart.
    EXPECT_TRUE(nearestPoint(known, std::nullopt, std::nullopt).noAngles);
    EXPECT_FALSE(nearestPoint(knownPoints(targets, {}), 0, 0).point); // placeholders only
}

TEST(MotorTargetRulesTest, InitialisationChecksInOrder)
{
    Target transfer = target("T", 0, 1, 2, QList<std::int64_t> {1});
    Target transferWithRoi = transfer;
    // A default ROI is enough, because the check asks whether a transition ROI is present and not
    // what it holds.
    transferWithRoi.traRoi = ROI {};
    const QList<Target> targets {target("A", 0, 1, 1), target("B", 1, 1, 1), target("N", 0)};

    // Some rows fail on purpose in two places: the transfer target without ROI also has gains of
    // "x", and noTransferRoi must win. An absent exposure threshold is fine, 255 is the highest
    // value accepted, and 256, -1 and "nan" are refused. T belongs to point 2 but is selected for
    // point 1 through its transition.
    struct Case {
        QList<Target> targets;
        InitInputs inputs;
        InitCheck check;
        QStringList selected;
    } cases[] = {
        {targets, {0, 1, 1, std::nullopt, "0", "-3"}, InitCheck::ok, {"A"}},
        {targets, {1, 1, 1, QStringLiteral("255"), "2", "3"}, InitCheck::ok, {"B"}},
        {targets + QList {transferWithRoi}, {0, 1, 1, std::nullopt, "0", "0"}, InitCheck::ok, {"A", "T"}},
        {targets, {0, 1, 7, std::nullopt, "0", "0"}, InitCheck::noTarget, {}},
        {targets + QList {transfer}, {0, 1, 1, std::nullopt, "x", "x"}, InitCheck::noTransferRoi, {}},
        {targets, {0, 1, 1, QStringLiteral("256"), "0", "0"}, InitCheck::exposureThreshold, {}},
        {targets, {0, 1, 1, QStringLiteral("nan"), "0", "0"}, InitCheck::exposureThreshold, {}},
        {targets, {0, 1, 1, QStringLiteral("-1"), "0", "0"}, InitCheck::exposureThreshold, {}},
        {targets, {0, 1, 1, std::nullopt, "1.5", "0"}, InitCheck::gainX, {}},
        {targets, {0, 1, 1, std::nullopt, "0", "inf"}, InitCheck::gainY, {}},
        // neither path nor point: the target without both is selected, then the path is missing
        {targets, {0, std::nullopt, std::nullopt, std::nullopt, "0", "0"}, InitCheck::pathNotSelected, {}},
    };
    for (const Case& c : cases) {
        const InitPlan plan = planInitialization(c.targets, c.inputs);
        EXPECT_EQ(plan.check, c.check) << c.inputs.gainX.toStdString();
        // On each failed check the plan's target list must be empty, so nothing half chosen can be
        // passed on.
        EXPECT_EQ(ids(plan.targets), c.selected);
    }
    const InitPlan gains = planInitialization(targets, {0, 1, 1, std::nullopt, "12", "-3"});
    EXPECT_EQ(gains.gainX, 12);
    EXPECT_EQ(gains.gainY, -3);
}

TEST(MotorTargetRulesTest, BatchTestRoiAndStart)
{
    Target own = target("A", 0, 1, 1);
    Target transfer = target("T", 0, 1, 2, QList<std::int64_t> {1});
    // A target is not a transition target at its own point. The same holds below for T at point 2.
    EXPECT_FALSE(isTransitionTarget(own, 1));
    EXPECT_TRUE(isTransitionTarget(transfer, 1));
    EXPECT_FALSE(isTransitionTarget(transfer, 2));
    EXPECT_EQ(roiAtPoint(own, 1), own.roi);
    // T reaches point 1 by transition but has no transition ROI yet. The result is empty and does
    // not fall back to its normal ROI, which belongs to point 2.
    EXPECT_FALSE(roiAtPoint(transfer, 1)); // skipped by the test
    transfer.traRoi = ROI {};
    // The value sets this ROI apart from the normal one, so the next two checks show which of the
    // two came back.
    transfer.traRoi->x = 7;
    EXPECT_EQ(roiAtPoint(transfer, 1), transfer.traRoi);
    EXPECT_EQ(roiAtPoint(transfer, 2), transfer.roi);

    // The first number must be above zero and both optionals must be set. The 0 in the last place
    // is a valid value, not a missing one.
    EXPECT_TRUE(canStartJ3Test(1, 1, 0));
    EXPECT_FALSE(canStartJ3Test(0, 1, 0));
    EXPECT_FALSE(canStartJ3Test(2, std::nullopt, 0));
    EXPECT_FALSE(canStartJ3Test(2, 1, std::nullopt));
}
