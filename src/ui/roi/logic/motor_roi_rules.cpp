/*
 * Decides which targets each selector shows and turns them into drawable entries, then turns a
 * finished drag back into a change to one target. The functions keep no state and work on the
 * targets and cruise choice passed in. A filter runs first, and entryOf() then picks the drawn
 * form for the targets that passed.
 */
#include "ui/roi/logic/motor_roi_rules.h"

#include "model/device_spec.h"

#include <nlohmann/json.hpp>

namespace motorroi {

namespace {

// A target without a transition relation can match only by its own point.
bool atOrThrough(const Target& target, std::int64_t point)
{
    if (target.cruisingPoint == point)
        return true;
    return target.transitionRelation && target.transitionRelation->contains(point);
}

} // namespace

bool j3Shows(const Target& target, const CruiseChoice& choice)
{
    // This check also guarantees that the optional point may be dereferenced below.
    if (!choice.path || !choice.point)
        return false;
    return target.cruisingPath == choice.path && atOrThrough(target, *choice.point);
}

bool j4Passes(const Target& target, const CruiseChoice& choice)
{
    // Without a path a chosen point does not filter anything, because this returns before the
    // point is looked at.
    if (!choice.path)
        return true;
    if (target.cruisingPath != choice.path)
        return false;
    return !choice.point || atOrThrough(target, *choice.point);
}

bool drawnAsTransition(const Target& target, const CruiseChoice& choice)
{
    // The transition relation is not consulted here; deciding whether the target is shown at all
    // is left to the filters.
    return choice.point && target.cruisingPoint != choice.point;
}

RoiEntry entryOf(const Target& target, const CruiseChoice& choice)
{
    if (drawnAsTransition(target, choice)) {
        const QRectF rect = target.traRoi ? roi2rect(*target.traRoi) : kDefaultTransitionRect;
        // Only the label gets the quote. Target "7" is labelled "'7" but keeps the id "7", so a
        // gesture on it still finds the target.
        return RoiEntry {rect, QLatin1Char('\'') + target.targetId, target.targetId};
    }
    return RoiEntry {roi2rect(target.roi), target.targetId, target.targetId};
}

QList<RoiEntry> j3Entries(const QList<Target>& targets, const CruiseChoice& choice)
{
    QList<RoiEntry> entries;
    for (const Target& t : targets) {
        if (j3Shows(t, choice))
            entries.append(entryOf(t, choice));
    }
    return entries;
}

QList<RoiEntry> j4Entries(const QList<Target>& targets, const CruiseChoice& choice, std::int64_t shownCamera)
{
    QList<RoiEntry> entries;
    for (const Target& t : targets) {
        if (t.cameraId == shownCamera && j4Passes(t, choice))
            entries.append(entryOf(t, choice));
    }
    return entries;
}

std::optional<std::int64_t> j4FollowCamera(const QList<Target>& targets, const std::optional<QString>& selectedId,
    const CruiseChoice& choice, std::int64_t shownCamera)
{
    if (!selectedId)
        return std::nullopt;
    // A target with the selected id that fails the filter is skipped and the search goes on, so a
    // later one with the same id can still decide the camera.
    for (const Target& t : targets) {
        if (t.targetId == *selectedId && j4Passes(t, choice))
            return t.cameraId != shownCamera ? std::optional<std::int64_t>(t.cameraId) : std::nullopt;
    }
    return std::nullopt;
}

ROI traRoiFromRect(const QRectF& rect)
{
    ROI roi = ROI::fromJson(buildRoiFromReact(rect));
    // Set after parsing so that they replace whatever factors the parsed ROI carries.
    roi.factorX = 1;
    roi.factorY = 1;
    return roi;
}

GestureEnd gestureEnd(
    const QList<Target>& targets, const QString& selectedId, const QRectF& selectedRect, const CruiseChoice& choice)
{
    GestureEnd end;
    for (const Target& t : targets) {
        if (t.targetId != selectedId)
            continue;
        if (!choice.point || choice.point == t.cruisingPoint) {
            end.kind = GestureEnd::Kind::roiMoved;
            end.targetId = selectedId;
            end.rect = selectedRect;
        } else {
            end.kind = GestureEnd::Kind::targetUpdated;
            end.targetId = selectedId;
            // The change is made on a copy: the caller's list and the target's own `roi` stay as
            // they were.
            Target updated = t;
            updated.traRoi = traRoiFromRect(selectedRect);
            end.updated = updated;
        }
        break;
    }
    return end;
}

QList<std::int64_t> cameraIdsForModel(const QString& model)
{
    QList<std::int64_t> ids;
    // A count of 2 gives 0 and 1; a count of zero or less gives an empty list.
    const int count = DeviceSpec::getCameraCount(model);
    for (int i = 0; i < count; ++i)
        ids.append(i);
    return ids;
}

} // namespace motorroi
