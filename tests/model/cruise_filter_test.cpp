// The cruise filter of the motorised models: which targets it lets through, and what a
// camera's targets offer to choose from.
#include "model/cruise_filter.h"

#include <gtest/gtest.h>

namespace {

// Builds a target at a cruise position, either part of which may be missing. A missing number
// becomes -1 in the id, so the id shows the position: T0-1-2 is camera 0, path 1, point 2.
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

TEST(CruiseFilterTest, CruiseFilterAndWhatACameraOffers)
{
    // Three positions around the choice {1, 2}: on it, at point 5 of the same path but related to
    // point 2, and at point 2 of another path.
    const Target onPoint = targetOn(0, 1, 2);
    const Target passing = targetOn(0, 1, 5, QList<std::int64_t> {2});
    const Target otherPath = targetOn(0, 3, 2);
    EXPECT_FALSE(passesCruiseFilter(onPoint, {})) << "no point chosen: no boxes";
    EXPECT_TRUE(passesCruiseFilter(otherPath, {std::nullopt, 2})) << "a point without a path: all";
    EXPECT_TRUE(passesCruiseFilter(onPoint, {1, 2}));
    EXPECT_TRUE(passesCruiseFilter(passing, {1, 2})) << "passes through the point";
    EXPECT_FALSE(passesCruiseFilter(otherPath, {1, 2}));
    EXPECT_FALSE(passesCruiseFilter(passing, {1, 7}));

    const QList<Target> camera {onPoint, passing, otherPath};
    EXPECT_EQ(cruisePathsOffered(camera), (QList<std::int64_t> {1, 3}));
    // Point 2 of path 3 plays no part here, since points are collected within the asked path.
    EXPECT_EQ(cruisePointsOffered(camera, 1), (QList<std::int64_t> {2, 5}));
    // The path is checked before the point, because a point number has meaning within its path
    // alone. Path 1 offers 5 but path 3 offers just 2, so {3, 5} keeps the path and drops the
    // point.
    EXPECT_EQ(checkedCruiseChoice({1, 5}, camera), (CruiseChoice {1, 5}));
    EXPECT_EQ(checkedCruiseChoice({9, 5}, camera), (CruiseChoice {})) << "path not offered clears both";
    EXPECT_EQ(checkedCruiseChoice({3, 5}, camera), (CruiseChoice {3, std::nullopt})) << "point not on the path";
}

} // namespace
