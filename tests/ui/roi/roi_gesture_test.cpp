// The gesture state machine of the ROI selectors: selection, move, resize, bounds,
// zoom and pan, and what each gesture asks the view to send.
#include "ui/roi/logic/roi_gesture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 640 by 480 picture in an 800 by 480 view: the picture is shown at (80, 0), one
// unit per pixel, so a view point is the picture point moved right by 80.
constexpr double kLeft = 80;

// Holds only at zoom 1 with no pan: the shift is the side margin, (800 - 640) / 2 = 80, so at(120,
// 120) is the view point (200, 120).
QPointF at(double x, double y)
{
    return {x + kLeft, y};
}

// A covers 100 to 200 and B covers 150 to 250 on both axes, so they share the square from 150 to
// 200. The points in the gesture table depend on that overlap and on B covering the area just past
// A's bottom right corner.
const QRectF kA(100, 100, 100, 100);
const QRectF kB(150, 150, 100, 100);

// Any id other than "A" is given kB's rectangle, so pass only "A", "B" or nothing; another id
// would select something that has no entry.
RoiGesture selector(std::optional<QString> selected = std::nullopt)
{
    RoiGesture gesture;
    gesture.setViewSize({800, 480});
    gesture.setPictureSize(QSizeF(640, 480));
    gesture.setEntries(
        {{kA, QStringLiteral("A"), QStringLiteral("A")}, {kB, QStringLiteral("B"), QStringLiteral("B")}});
    if (selected)
        gesture.setSelection(selected, *selected == QStringLiteral("A") ? kA : kB);
    return gesture;
}

struct Step {
    enum Kind { Start, Move } kind;
    QPointF point;
};

// An empty optional in selectedAtStart means the touch reports no selection at all, while an
// optional holding an empty string means it reports a cleared one. The two must stay distinct in
// new rows.
struct GestureCase {
    const char* name;
    std::optional<QString> selectedBefore;
    std::vector<Step> steps;
    std::optional<QString> selectedAtStart; // TargetSelected; "" without id
    std::optional<QString> movedId; // TargetROIMoved at the end
    std::optional<QRectF> rectAfter; // the selected rectangle after the end
};

// Each row replays one finger's touch through start(), update() and end(). The selection is
// reported by start(), the move or resize only by end(), so the two outcomes are checked
// separately.
TEST(RoiGestureTest, OneFingerGesturesSelectMoveAndResize)
{
    // Changes are measured from the first touch. A resize from (210, 210) to (250, 260) adds 40
    // and 50, giving 140 by 150; a move from (150, 150) to (630, 470) would put A at (580, 420)
    // and is held at (540, 380), where its far edges meet 640 and 480. The corner zone still takes
    // a touch 30 past the corner, at (230, 230), but (240, 240) is beyond it and selects B. A
    // resize move to (700, 500), off the picture, leaves the size reached at (639, 479).
    const std::vector<GestureCase> cases {
        {"a tap on an unselected ROI selects it and sends it unchanged", std::nullopt, {{Step::Start, at(120, 120)}},
            QStringLiteral("A"), QStringLiteral("A"), kA},
        {"a tap outside every ROI clears the selection", QStringLiteral("A"), {{Step::Start, at(500, 400)}}, QString(),
            std::nullopt, std::nullopt},
        {"where two ROIs overlap the later one is hit", std::nullopt, {{Step::Start, at(180, 180)}},
            QStringLiteral("B"), QStringLiteral("B"), kB},
        {"the right edge is not inside", std::nullopt, {{Step::Start, at(200, 120)}}, QString(), std::nullopt,
            std::nullopt},
        {"a touch outside the picture still sends the selected ROI", QStringLiteral("A"), {{Step::Start, {10, 10}}},
            std::nullopt, QStringLiteral("A"), kA},
        {"the corner zone lies outside the ROI and resizes it", QStringLiteral("A"),
            {{Step::Start, at(210, 210)}, {Step::Move, at(230, 220)}, {Step::Move, at(250, 260)}}, std::nullopt,
            QStringLiteral("A"), QRectF(100, 100, 140, 150)},
        {"the far corner of the zone is included", QStringLiteral("A"),
            {{Step::Start, at(230, 230)}, {Step::Move, at(240, 240)}}, std::nullopt, QStringLiteral("A"),
            QRectF(100, 100, 110, 110)},
        {"a resize keeps at least 10 pixels", QStringLiteral("A"),
            {{Step::Start, at(205, 205)}, {Step::Move, at(0, 0)}}, std::nullopt, QStringLiteral("A"),
            QRectF(100, 100, 10, 10)},
        {"a resize follows the finger to the picture's last pixel", QStringLiteral("A"),
            {{Step::Start, at(200, 200)}, {Step::Move, at(400, 300)}, {Step::Move, at(639, 479)},
                {Step::Move, at(700, 500)}},
            std::nullopt, QStringLiteral("A"), QRectF(100, 100, 539, 379)},
        {"the same corner touch without a selection selects what lies there", std::nullopt,
            {{Step::Start, at(210, 210)}}, QStringLiteral("B"), QStringLiteral("B"), kB},
        {"a move keeps the size and stops at the edge", QStringLiteral("A"),
            {{Step::Start, at(150, 150)}, {Step::Move, at(300, 200)}, {Step::Move, at(630, 470)}}, std::nullopt,
            QStringLiteral("A"), QRectF(540, 380, 100, 100)},
        {"a move follows the first point, not the last", QStringLiteral("A"),
            {{Step::Start, at(150, 150)}, {Step::Move, at(160, 150)}, {Step::Move, at(170, 140)}}, std::nullopt,
            QStringLiteral("A"), QRectF(120, 90, 100, 100)},
        {"a tap on another ROI moves the new selection at once", QStringLiteral("A"),
            {{Step::Start, at(240, 240)}, {Step::Move, at(250, 250)}}, QStringLiteral("B"), QStringLiteral("B"),
            QRectF(160, 160, 100, 100)},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        RoiGesture gesture = selector(c.selectedBefore);
        RoiGesture::Outcome started;
        // The outcome of the latest Start is kept, which is enough while each row has a single
        // Start.
        for (const Step& step : c.steps) {
            if (step.kind == Step::Start)
                started = gesture.start(1, step.point);
            else
                gesture.update(1, step.point);
        }
        EXPECT_EQ(started.targetSelected, c.selectedAtStart);
        const RoiGesture::Outcome ended = gesture.end();
        // Holds for every row, even a tap that clears the selection or lands in the margin beside
        // the picture.
        EXPECT_TRUE(ended.entriesChanged);
        EXPECT_FALSE(ended.calibrationRect);
        EXPECT_EQ(ended.movedId, c.movedId);
        EXPECT_EQ(ended.movedRect, c.rectAfter);
        // The selection outlives the gesture: end() reports the rectangle but does not drop it.
        EXPECT_EQ(gesture.selectedRect(), c.rectAfter);
        // The list handed in through setEntries() has to carry the new rectangle too, or the ROI
        // would be drawn and hit at its old place.
        if (c.movedId) {
            for (const RoiEntry& entry : gesture.entries()) {
                if (entry.id == *c.movedId) {
                    EXPECT_EQ(entry.rect, *c.rectAfter) << "the entry follows the selection";
                }
            }
        }
        EXPECT_FALSE(gesture.dragging());
    }
}

TEST(RoiGestureTest, HiddenRoisAndMissingPicturesTakeNoSelection)
{
    RoiGesture hidden = selector(QStringLiteral("A"));
    // Hiding the ROIs keeps the selection but takes it out of reach of a finger, so the drag
    // below, which would otherwise move A by 150, leaves it alone.
    hidden.setShowROIs(false);
    EXPECT_FALSE(hidden.start(1, at(150, 150)).targetSelected);
    hidden.update(1, at(300, 300));
    const RoiGesture::Outcome ended = hidden.end();
    EXPECT_FALSE(ended.entriesChanged);
    EXPECT_FALSE(ended.movedId);
    EXPECT_EQ(hidden.selectedRect(), kA) << "nothing moved";

    RoiGesture blank = selector();
    // The entries are still set here. Only the picture size is gone, and without it a view point
    // cannot be turned into a picture point, so the touch on A selects nothing.
    blank.setPictureSize(std::nullopt);
    EXPECT_FALSE(blank.start(1, at(120, 120)).targetSelected);
    blank.start(2, at(100, 100));
    blank.update(2, at(100, 100), 3);
    EXPECT_EQ(blank.zoom(), 1.0) << "no pinch without a picture";
}

// In this mode end() hands the result over as calibrationRect and leaves movedId empty, so a
// calibration drag is not mistaken for a moved target.
TEST(RoiGestureTest, CalibrationModeSendsOnlyTheCalibrationRectangle)
{
    RoiGesture gesture;
    gesture.setViewSize({800, 480});
    gesture.setPictureSize(QSizeF(640, 480));
    const QRectF calibration(200, 200, 50, 50);
    gesture.setEntries({{calibration, QStringLiteral("Calibration"), QStringLiteral("calibration")}});
    gesture.setSelection(QStringLiteral("calibration"), calibration);
    gesture.setCalibrationMode(true);
    gesture.start(1, at(210, 210));
    gesture.update(1, at(220, 230));
    const RoiGesture::Outcome ended = gesture.end();
    EXPECT_FALSE(ended.movedId);
    // The drag from (210, 210) to (220, 230) shifts the rectangle by 10 and 20 and keeps its size.
    EXPECT_EQ(ended.calibrationRect, QRectF(210, 220, 50, 50));
}

// Checks the limits rather than one exact result: whatever the starting rectangle, one update must
// leave it inside the picture and at least 10 by 10.
TEST(RoiGestureTest, RoisReachingOutsideThePictureEndInsideIt)
{
    // Left 635 on a 640-wide picture: the holding steps' bounds cross.
    const QRectF outside(635, 470, 40, 40);
    for (const bool resize : {true, false}) {
        SCOPED_TRACE(resize ? "resize" : "move");
        RoiGesture gesture = selector();
        gesture.setEntries({{outside, std::nullopt, QStringLiteral("X")}});
        gesture.setSelection(QStringLiteral("X"), outside);
        // Both points lie inside the ROI and inside the picture, although the ROI itself reaches
        // to 675 by 510.
        gesture.start(1, resize ? at(639, 479) : at(636, 471));
        // A resize from inside the ROI starts a move; reach the corner zone by hand.
        if (resize)
            gesture.setSelection(QStringLiteral("X"), QRectF(635, 470, 4, 4));
        gesture.update(1, at(630, 460));
        const QRectF rect = *gesture.selectedRect();
        EXPECT_GE(rect.left(), 0);
        EXPECT_GE(rect.top(), 0);
        EXPECT_LE(rect.right(), 640);
        EXPECT_LE(rect.bottom(), 480);
        EXPECT_GE(rect.width(), 10);
        EXPECT_GE(rect.height(), 10);
    }
    // The 4 by 4 rectangle first grows to 10 by 10, which would end at 645, and is then shifted
    // left by 5 so that it ends at 640. Shifting before growing would leave it outside.
    EXPECT_EQ(RoiGesture::boundsStep(QRectF(635, 0, 4, 4), {640, 480}, 10, 10), QRectF(630, 0, 10, 10));
    EXPECT_EQ(RoiGesture::hold(5, 10, 2), 10) << "crossed bounds take the lower one";
}

TEST(RoiGestureTest, PinchZoomsWithinLimitsAndPanStaysWithinThePicture)
{
    struct ZoomCase {
        std::optional<double> maxZoom;
        double scale;
        double zoom;
    };
    // The scale is held between 1 and maxZoom: 20 becomes 8 and 0.1 becomes 1. An empty maxZoom
    // removes the upper limit, so 20 stays 20.
    for (const ZoomCase& c :
        std::vector<ZoomCase> {{8.0, 20, 8}, {8.0, 0.1, 1}, {8.0, 2.5, 2.5}, {std::nullopt, 20, 20}}) {
        RoiGesture::Limits limits;
        limits.maxZoom = c.maxZoom;
        RoiGesture gesture(limits);
        gesture.setViewSize({800, 480});
        gesture.setPictureSize(QSizeF(640, 480));
        gesture.start(2, {400, 240});
        gesture.update(2, {400, 240}, c.scale);
        EXPECT_DOUBLE_EQ(gesture.zoom(), c.zoom) << c.scale;
    }

    RoiGesture gesture = selector();
    // The focal point stays put: the offset grows by the focal point's distance.
    gesture.start(2, {400, 240});
    gesture.update(2, {400, 240}, 2);
    // The offset lies past the pan limit of 240 worked out below, which shows that the limit is
    // not applied during the pinch.
    EXPECT_EQ(gesture.offset(), QPointF(-400, -240)) << "unbounded while pinching";
    gesture.end();
    // Zoom 2: fitted 1280 by 960 in 800 by 480, so the pan limits are 240 either way.
    gesture.setShowROIs(false);
    gesture.start(1, {400, 240});
    // With the ROIs hidden one finger pans. The drag asks for 1000 right and 1000 up and is held
    // at 240 each way, starting from an offset that was itself out of bounds.
    gesture.update(1, {1400, -760});
    EXPECT_EQ(gesture.offset(), QPointF(240, -240));
    gesture.end();

    // Back at zoom 1 a pan brings the picture to the centre, and drags on empty
    // picture area move nothing.
    gesture.start(2, {400, 240});
    // The scale counts from the zoom at the start of the pinch, so 0.5 on zoom 2 gives 1.
    gesture.update(2, {400, 240}, 0.5);
    EXPECT_EQ(gesture.zoom(), 1.0);
    gesture.end();
    gesture.setShowROIs(true);
    gesture.start(1, at(500, 400));
    gesture.update(1, at(520, 420));
    // At zoom 1 the 640 by 480 picture is no larger than the view, so there is no room to pan and
    // the offset falls back to zero.
    EXPECT_EQ(gesture.offset(), QPointF(0, 0));
    EXPECT_EQ(gesture.shownRect(), QRectF(80, 0, 640, 480));
    gesture.end();

    // A wheel step is complete in itself and needs no start() or end() around it.
    gesture.wheel({400, 240}, 2);
    EXPECT_EQ(gesture.zoom(), 2.0);
    gesture.resetZoom();
    EXPECT_EQ(gesture.zoom(), 1.0);
    EXPECT_EQ(gesture.offset(), QPointF(0, 0));
}

TEST(RoiGestureTest, LayoutOfPicturesAndTiles)
{
    // The picture is scaled to fit, multiplied by the zoom, centred and then moved by the offset.
    // In the third line that gives (640 - 1280) / 2 + 10 = -310 and (480 - 960) / 2 - 10 = -250.
    EXPECT_EQ(RoiGesture::fitRect({640, 480}, {800, 480}, 1, {}), QRectF(80, 0, 640, 480));
    EXPECT_EQ(RoiGesture::fitRect({640, 480}, {640, 960}, 1, {}), QRectF(0, 240, 640, 480));
    EXPECT_EQ(RoiGesture::fitRect({640, 480}, {640, 480}, 2, {10, -10}), QRectF(-310, -250, 1280, 960));

    struct GridCase {
        int cameras;
        QSize grid;
    };
    // The grid is columns by rows. In these cases columns stop at 3 and rows grow instead, so 10
    // cameras get 3 by 4 with two cells left empty.
    for (const GridCase& c : std::vector<GridCase> {
             {1, {1, 1}}, {2, {2, 1}}, {3, {2, 2}}, {4, {2, 2}}, {5, {3, 2}}, {9, {3, 3}}, {10, {3, 4}}})
        EXPECT_EQ(RoiGesture::tileGrid(c.cameras), c.grid) << c.cameras;
}

} // namespace

TEST(RoiGestureTest, AFullSizePictureIsEditedInTheViewSpace)
{
    // A 16:9 camera picture shown at its own aspect in a 640 by 360 view, its ROIs in
    // the 640 by 480 view space.
    RoiGesture gesture;
    gesture.setViewSize({640, 360});
    gesture.setPictureSize(QSizeF(3840, 2160));
    // From here on points and rectangles are in the 640 by 480 space, not in picture pixels.
    // Vertically 360 view units stand for 480, a factor of 4/3, so view y 180 becomes 240.
    gesture.setCoordinateSpace(QSizeF(640, 480));
    EXPECT_EQ(gesture.shownRect(), QRectF(0, 0, 640, 360));
    EXPECT_EQ(gesture.toPicture({320, 180}), QPointF(320, 240));
    gesture.setEntries({{QRectF(560, 400, 40, 40), QStringLiteral("A"), QStringLiteral("A")}});
    gesture.setSelection(QStringLiteral("A"), QRectF(560, 400, 40, 40));
    // A resize from the corner zone is measured in the view space (a picture pixel
    // here is 6 by 4.5 device pixels) and stops at its edges.
    gesture.start(1, {603, 331.5});
    gesture.update(1, {639, 359});
    const RoiGesture::Outcome end = gesture.end();
    ASSERT_TRUE(end.movedRect);
    EXPECT_DOUBLE_EQ(end.movedRect->right(), 636);
    // The touch starts at (603, 442) in the 640 by 480 space and ends at (639, 478.67). Adding the
    // differences, 36 and 36.67, to the corner at (600, 440) gives (636, 476.67).
    EXPECT_NEAR(end.movedRect->bottom(), 476.67, 0.01);
    // The corner is now at (636, 476.67), so this touch lands in its zone again and starts a
    // second resize close to the edge.
    gesture.start(1, {639, 359});
    gesture.update(1, {639.9, 359.9});
    gesture.update(1, {639.9, 359.9});
    EXPECT_LE(gesture.selectedRect()->right(), 640);
    EXPECT_LE(gesture.selectedRect()->bottom(), 480);
}
