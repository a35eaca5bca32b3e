// The rules of the motorised families' ROI selectors: which targets each shows for a
// cruise selection, how a transition target is drawn, which camera the two-camera
// selector follows and what a drag's end sends.
#include "ui/roi/logic/motor_roi_rules.h"

#include "model/scale_converter.h"

#include <gtest/gtest.h>

namespace {

using motorroi::GestureEnd;

// Every target gets the same ROI, so the tests can tell targets apart only by id, camera and
// cruise fields. The two trailing arguments default to no value: a plain target has no transition
// points and no transition ROI of its own.
Target make(const char* id, std::int64_t camera, std::optional<std::int64_t> path, std::optional<std::int64_t> point,
    std::optional<QList<std::int64_t>> transitions = std::nullopt, std::optional<ROI> traRoi = std::nullopt)
{
    Target t;
    t.targetId = QString::fromLatin1(id);
    t.cameraId = camera;
    t.roi = ROI {384, 225, 384, 225, 1, 1}; // (64, 50)-(128, 100) in view space at 3840 by 2160
    t.cruisingPath = path;
    t.cruisingPoint = point;
    t.transitionRelation = std::move(transitions);
    t.traRoi = traRoi;
    return t;
}

class MotorRoiRulesTest : public ::testing::Test {
protected:
    // The resolution is static state of the converter, shared by the whole test process, so it is
    // set again before each test. At 3840 by 2160 one view unit is 6 device pixels across (3840 /
    // 640) and 4.5 down (2160 / 480); the expected numbers below rest on these factors.
    void SetUp() override { ScaleConverter::setDeviceResolution(QSizeF(3840, 2160)); }

    // Path 1: "at" at point 2, "pass" at point 3 seen from 2, "away" at point 3;
    // "other" on path 2 at point 2; "loose" on no path; "cam1" on camera 1, path 1 point 2.
    const QList<Target> targets {
        make("at", 0, 1, 2),
        make("pass", 0, 1, 3, QList<std::int64_t> {2}),
        make("away", 0, 1, 3),
        make("other", 0, 2, 2),
        make("loose", 0, std::nullopt, std::nullopt),
        make("cam1", 1, 1, 2),
    };
};

// Collects the labels, not the ids, in list order, so a transition target shows up with its
// leading apostrophe. An entry without a label becomes an empty string and still counts.
QStringList ids(const QList<RoiEntry>& entries)
{
    QStringList out;
    for (const RoiEntry& e : entries)
        out << e.label.value_or(QString());
    return out;
}

TEST_F(MotorRoiRulesTest, EachFamilyShowsItsCruiseSelection)
{
    // The expected lists are compared in order, so they also fix that entries come in the order of
    // the targets.
    struct Case {
        const char* name;
        CruiseChoice choice;
        QStringList j3;
        QStringList j4camera0;
    };
    // With path 1 and point 2, "at" matches both, "pass" sits at point 3 but lists 2 as a
    // transition point, "away" sits at 3 without such a list and drops out, and "other" fails on
    // its path. J3 shows nothing until both path and point are chosen.
    const QList<Case> cases {
        {"nothing chosen", {}, {}, {"at", "pass", "away", "other", "loose"}},
        {"path without point", {1, std::nullopt}, {}, {"at", "pass", "away"}},
        // Every target passes without a path; the chosen point still draws the others as
        // transition targets.
        {"point without path", {std::nullopt, 2}, {}, {"at", "'pass", "'away", "other", "'loose"}},
        {"path and point", {1, 2}, {"at", "'pass", "cam1"}, {"at", "'pass"}},
        {"point of no target", {1, 9}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(motorroi::j3Entries(targets, c.choice)), c.j3) << "cameras play no part on J3";
        // Camera 0 is the one shown, which is why "cam1" is in none of the J4 lists although it
        // matches path 1 and point 2.
        EXPECT_EQ(ids(motorroi::j4Entries(targets, c.choice, 0)), c.j4camera0);
    }
}

TEST_F(MotorRoiRulesTest, TransitionEntriesUseTheTransitionRoiOrTheDefaultSquare)
{
    const CruiseChoice choice {1, 2};
    const RoiEntry plain = motorroi::entryOf(targets[0], choice);
    EXPECT_EQ(plain.rect, QRectF(QPointF(64, 50), QPointF(128, 100)));
    EXPECT_EQ(plain.id, QStringLiteral("at"));

    // "pass" has no transition ROI, so its rectangle is the default square and not its own ROI.
    // The apostrophe goes on the label only; the id stays usable for lookups.
    const RoiEntry square = motorroi::entryOf(targets[1], choice);
    EXPECT_EQ(square.rect, motorroi::kDefaultTransitionRect);
    EXPECT_EQ(square.label, QStringLiteral("'pass"));
    EXPECT_EQ(square.id, QStringLiteral("pass"));

    // The transition ROI goes through the same scaling as a normal one: 1920 / 6 = 320 and 1080 /
    // 4.5 = 240.
    const Target withTra = make("t", 0, 1, 3, QList<std::int64_t> {2}, ROI {0, 0, 1920, 1080, 1, 1});
    EXPECT_EQ(motorroi::entryOf(withTra, choice).rect, QRectF(0, 0, 320, 240));
    EXPECT_EQ(motorroi::entryOf(withTra, {1, std::nullopt}).label, QStringLiteral("t"))
        << "without a point nothing is drawn as a transition target";
}

TEST_F(MotorRoiRulesTest, TheTwoCameraSelectorFollowsOnlyAPassingTargetOnAnotherCamera)
{
    // The result is the camera to switch to, or no value when the selector should stay where it
    // is.
    EXPECT_EQ(motorroi::j4FollowCamera(targets, QStringLiteral("cam1"), {1, 2}, 0), 1);
    EXPECT_EQ(motorroi::j4FollowCamera(targets, QStringLiteral("cam1"), {}, 0), 1);
    EXPECT_EQ(motorroi::j4FollowCamera(targets, QStringLiteral("cam1"), {1, 2}, 1), std::nullopt) << "already shown";
    // "cam1" is on path 1, so with path 2 chosen it would not be visible after a switch.
    EXPECT_EQ(motorroi::j4FollowCamera(targets, QStringLiteral("cam1"), {2, std::nullopt}, 0), std::nullopt)
        << "filtered out";
    EXPECT_EQ(motorroi::j4FollowCamera(targets, std::nullopt, {}, 0), std::nullopt);
    EXPECT_EQ(motorroi::j4FollowCamera(targets, QStringLiteral("gone"), {}, 0), std::nullopt);
}

TEST_F(MotorRoiRulesTest, ADragEndMovesTheRoiOrSavesTheTransitionRoi)
{
    const QRectF square = motorroi::kDefaultTransitionRect;
    // A transition target: its traRoi in device pixels, the target otherwise unchanged.
    const GestureEnd tra = motorroi::gestureEnd(targets, QStringLiteral("pass"), square, {1, 2});
    ASSERT_EQ(tra.kind, GestureEnd::Kind::targetUpdated);
    // Both optionals are checked with ASSERT because the lines below dereference them.
    ASSERT_TRUE(tra.updated && tra.updated->traRoi);
    // In view units this is 1470 / 6 = 245 from the left, 900 / 6 = 150 wide and 675 / 4.5 = 150
    // high. A top of 165 gives 742.5, and device pixels are whole, hence 742. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(*tra.updated->traRoi, (ROI {1470, 742, 900, 675, 1, 1}));
    EXPECT_EQ(tra.updated->roi, targets[1].roi);

    struct Case {
        const char* name;
        QString id;
        CruiseChoice choice;
        GestureEnd::Kind kind;
    };
    // The kind depends on the chosen point: a target on that point, or any known target when no
    // point is chosen, has its ROI moved, while a known target on another point gets a transition
    // ROI.
    const QList<Case> cases {
        {"own point", QStringLiteral("at"), {1, 2}, GestureEnd::Kind::roiMoved},
        {"no point chosen", QStringLiteral("pass"), {1, std::nullopt}, GestureEnd::Kind::roiMoved},
        {"nothing chosen", QStringLiteral("loose"), {}, GestureEnd::Kind::roiMoved},
        {"unknown id", QStringLiteral("gone"), {1, 2}, GestureEnd::Kind::none},
        // Looked up among all targets, shown or not.
        {"hidden target on another point", QStringLiteral("away"), {1, 2}, GestureEnd::Kind::targetUpdated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GestureEnd end = motorroi::gestureEnd(targets, c.id, square, c.choice);
        EXPECT_EQ(end.kind, c.kind);
        if (c.kind == GestureEnd::Kind::roiMoved) {
            // A moved ROI is reported as id and rectangle, still in view units; only these cases
            // check the two fields.
            EXPECT_EQ(end.targetId, c.id);
            EXPECT_EQ(end.rect, square);
        }
    }
}

TEST_F(MotorRoiRulesTest, CameraIdsFollowTheModel)
{
    EXPECT_EQ(motorroi::cameraIdsForModel(QStringLiteral("J4R")), (QList<std::int64_t> {0, 1}));
    // An empty model name still yields one camera, so a selector always has something to show
    // before the model is known.
    EXPECT_EQ(motorroi::cameraIdsForModel(QString()), (QList<std::int64_t> {0}));
}

} // namespace
