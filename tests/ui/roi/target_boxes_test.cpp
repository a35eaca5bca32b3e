// The target boxes over a camera's picture, filtered by the cruise choice on the
// motorised models.
#include "ui/roi/logic/target_boxes.h"

#include <gtest/gtest.h>

namespace {

Target targetOn(int camera, std::optional<std::int64_t> path, std::optional<std::int64_t> point,
    std::optional<QList<std::int64_t>> transitions = std::nullopt)
{
    Target t;
    t.targetId = QStringLiteral("T%1-%2-%3").arg(camera).arg(path.value_or(-1)).arg(point.value_or(-1));
    t.cameraId = camera;
    t.cruisingPath = path;
    t.cruisingPoint = point;
    t.transitionRelation = std::move(transitions);
    return t;
}

TEST(TargetBoxesTest, BoxesFollowTheCruiseChoiceOnMotorisedModelsOnly)
{
    const QList<Target> camera {targetOn(0, 1, 2), targetOn(0, 1, 5, QList<std::int64_t> {2}), targetOn(0, 3, 2)};
    // Boxes of a motorised model: a target seen from another point is drawn at its
    // transition ROI or the default square.
    const QList<RoiEntry> boxes = targetBoxes(camera, 0, true, {1, 2});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(1).rect, QRectF(QPointF(245, 165), QPointF(395, 315)));
    EXPECT_EQ(targetBoxes(camera, 0, false, {}).size(), 3) << "fixed models box every target of the camera";
    EXPECT_TRUE(targetBoxes(camera, 1, false, {}).isEmpty());
}

} // namespace
