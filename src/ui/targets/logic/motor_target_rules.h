#pragma once

#include "model/cruise_path.h"
#include "model/roi.h"
#include "model/set_cruise_path_config_item.h"
#include "model/target.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The rules of the motorised target managers: the direction pad's step, the target
// filter by cruise path and point, new J4 target ids, the cruise path popup's order,
// reordering and deletes, the nearest stored point to the motor angles, the checks of a
// 720-view initialisation and the choices of the batch test.
namespace motortargets {

// A number typed by the operator: none when the text is no number or reads as NaN or
// an infinity ("nan", "inf", "1e999").
std::optional<double> finiteNumber(const QString& text);
// An integer typed by the operator ("12", "-3"); none otherwise.
std::optional<std::int64_t> integerNumber(const QString& text);
// The speed of a move to a cruise point: the text as a number, else 20.
double moveSpeed(const QString& text);

// One tap of the direction pad.
enum class Direction { up, down, left, right };
struct DirectionStep {
    enum class Error { none, step, speed } error = Error::none;
    int motorId = 0; // 1 vertical, 2 horizontal
    double delta = 0; // signed degrees to add to the motor's read-out
    double speed = 0;
};
// The step is checked before the speed; both must be numbers above 0. The step is
// reduced modulo 360; "up" and "left" add it, "down" and "right" subtract it.
DirectionStep directionStep(Direction direction, const QString& step, const QString& speed);

// Whether `target` passes the cruise filter: no path, or the target's path and (no point,
// or its point, or a transition point of it).
bool passesCruiseFilter(const Target& target, std::optional<std::int64_t> path, std::optional<std::int64_t> point);
// The distinct cruise paths of the targets, ascending.
QList<std::int64_t> pathChoices(const QList<Target>& targets);
// The distinct cruise points of the targets on `path`, ascending; with `transitions`
// also the points they are transition targets of.
QList<std::int64_t> pointChoices(const QList<Target>& targets, std::int64_t path, bool transitions);

// The id of a new J4 target: "T_%02d" from the number of targets + 1, counted up while
// an id is taken on any camera.
QString nextJ4TargetId(const QList<Target>& targets);

// The cruise path popup: primaries sorted by order, then id, each with its fallback
// paths sorted the same way; fallback paths whose primary is missing come last.
struct PathGroup {
    CruisePath primary;
    QList<CruisePath> fallbacks;
};
struct PathLayout {
    QList<PathGroup> groups;
    QList<CruisePath> orphans;
};
PathLayout layoutPaths(QList<CruisePath> paths);
// Swapping entry `index` of a group (primaries, or one primary's fallbacks) with its
// neighbour `index + offset`: the whole group renumbered 1..n in its new order, the
// enabled flags left out. None when there is no such neighbour.
std::optional<QList<SetCruisePathConfigItem>> swapInGroup(const QList<CruisePath>& group, int index, int offset);
// The paths to remove, in order, to delete `pathId`: a primary's fallback paths first.
QList<std::int64_t> deletionOrder(const PathLayout& layout, std::int64_t pathId);
// Only the highest point of a primary path may be deleted, and never point 0.
bool canDeletePoint(const CruisePath& path, std::int64_t pointId);

// The stored points known to the cruise point selector, in the order first seen:
// placeholders from the targets, then the device's paths setting the angles.
struct KnownPoint {
    std::int64_t path = 0;
    std::int64_t point = 0;
    std::optional<double> motor1Angle {}; // yAngle; none for a placeholder
    std::optional<double> motor2Angle {}; // xAngle
};
QList<KnownPoint> knownPoints(const QList<Target>& targets, const QList<CruisePath>& paths);
// The paths known to the selector, in the order first seen, also those without a point.
QList<std::int64_t> knownPaths(const QList<Target>& targets, const QList<CruisePath>& paths);
// The stored point nearest to the motor angles (only the motors given count): the
// smallest squared distance, the first on a tie; placeholders never count.
struct Nearest {
    bool noAngles = false; // neither motor counts
    std::optional<KnownPoint> point {};
};
Nearest nearestPoint(const QList<KnownPoint>& points, std::optional<double> motor1, std::optional<double> motor2);

// Whether `target` is a transition target of `point`: another point of its path whose
// transition list holds `point`.
bool isTransitionTarget(const Target& target, std::int64_t point);
// The ROI a target is measured with at `point`: its transition ROI for a transition
// target (none when it has none), else its own.
std::optional<ROI> roiAtPoint(const Target& target, std::int64_t point);

// The checks of a 720-view initialisation start, in order.
enum class InitCheck {
    ok,
    noTarget,
    noTransferRoi,
    exposureThreshold,
    gainX,
    gainY,
    pathNotSelected,
    pointNotSelected,
};
struct InitInputs {
    std::int64_t cameraId = 0;
    std::optional<std::int64_t> path {};
    std::optional<std::int64_t> point {};
    std::optional<QString> exposureThreshold {}; // J4 only
    QString gainX;
    QString gainY;
};
struct InitPlan {
    InitCheck check = InitCheck::ok;
    QList<Target> targets {}; // the selected targets when ok
    std::int64_t gainX = 0;
    std::int64_t gainY = 0;
};
InitPlan planInitialization(const QList<Target>& targets, const InitInputs& inputs);

// The J3 batch test's confirm button needs a selection and both filters.
bool canStartJ3Test(int selected, std::optional<std::int64_t> path, std::optional<std::int64_t> point);

} // namespace motortargets
