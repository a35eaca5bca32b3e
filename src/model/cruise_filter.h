#pragma once

#include "model/target.h"

#include <QList>

#include <cstdint>
#include <optional>

// The cruise path and point chosen to filter the target boxes of the motorised models.
struct CruiseChoice {
    std::optional<std::int64_t> path;
    std::optional<std::int64_t> point;

    bool operator==(const CruiseChoice&) const = default;
};

// Whether a target of a motorised model is boxed for the choice: nothing without a
// point; every target for a point without a path; otherwise the targets on the path
// whose point is the chosen one or that pass through it (transition relation).
bool passesCruiseFilter(const Target& target, const CruiseChoice& choice);
// What a camera's targets offer: their distinct paths, and for a path the distinct
// points and transition points of its targets; ascending.
QList<std::int64_t> cruisePathsOffered(const QList<Target>& cameraTargets);
QList<std::int64_t> cruisePointsOffered(const QList<Target>& cameraTargets, std::int64_t path);
// The choice after a camera switch: a path that is not offered clears path and point, a
// point that is not offered for the remaining path clears the point.
CruiseChoice checkedCruiseChoice(const CruiseChoice& choice, const QList<Target>& cameraTargets);
