/*
 * Decides which targets a cruise choice lets through, lists the paths and points to choose from,
 * and repairs a choice when the targets change. checkedCruiseChoice uses the two listing
 * functions, so a kept path is one the current targets have.
 */
#include "model/cruise_filter.h"

#include <set>

bool passesCruiseFilter(const Target& target, const CruiseChoice& choice)
{
    if (!choice.point) {
        return false;
    }
    if (!choice.path) {
        return true;
    }
    // A target without a path differs from a chosen one and fails here.
    if (target.cruisingPath != choice.path) {
        return false;
    }
    if (target.cruisingPoint == choice.point) {
        return true;
    }
    return target.transitionRelation && target.transitionRelation->contains(*choice.point);
}

QList<std::int64_t> cruisePathsOffered(const QList<Target>& cameraTargets)
{
    // The set drops duplicates and sorts: paths 3, 1, 3 give 1, 3.
    std::set<std::int64_t> paths;
    for (const Target& t : cameraTargets) {
        if (t.cruisingPath) {
            paths.insert(*t.cruisingPath);
        }
    }
    return QList<std::int64_t>(paths.begin(), paths.end());
}

QList<std::int64_t> cruisePointsOffered(const QList<Target>& cameraTargets, std::int64_t path)
{
    std::set<std::int64_t> points;
    for (const Target& t : cameraTargets) {
        if (t.cruisingPath != path) {
            continue;
        }
        if (t.cruisingPoint) {
            points.insert(*t.cruisingPoint);
        }
        if (t.transitionRelation) {
            points.insert(t.transitionRelation->cbegin(), t.transitionRelation->cend());
        }
    }
    return QList<std::int64_t>(points.begin(), points.end());
}

CruiseChoice checkedCruiseChoice(const CruiseChoice& choice, const QList<Target>& cameraTargets)
{
    CruiseChoice checked = choice;
    if (checked.path && !cruisePathsOffered(cameraTargets).contains(*checked.path)) {
        // Clearing the path alone would leave a point without a path, which passesCruiseFilter
        // accepts for every target.
        checked = CruiseChoice {};
    }
    if (checked.point && checked.path && !cruisePointsOffered(cameraTargets, *checked.path).contains(*checked.point)) {
        checked.point.reset();
    }
    return checked;
}
