/*
 * Works out the answers the motorised target pages need from plain values: texts typed by the
 * operator, targets and cruise paths. The functions keep no state between calls and ask no device,
 * so they can be called in any order, and failure comes back as an empty optional or an error
 * value. Some results feed others: the layout built by layoutPaths() is what deletionOrder()
 * reads, and the list from knownPoints() suits nearestPoint(). The number parsers serve the speed,
 * direction and initialisation checks, and one transition test is shared by the filter, the ROI
 * choice and the initialisation plan.
 */
#include "ui/targets/logic/motor_target_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace motortargets {

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The conversion reports success for "nan" and "inf", so `ok` alone would let them through to
    // the motor arithmetic.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> integerNumber(const QString& text)
{
    bool ok = false;
    // Base 10 and whole text only: "12.5", an empty text and a number beyond 64 bits all give
    // none.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

double moveSpeed(const QString& text)
{
    // Only unreadable text falls back; a readable "0" or "-5" is returned as it is.
    return finiteNumber(text).value_or(20.0);
}

DirectionStep directionStep(Direction direction, const QString& step, const QString& speed)
{
    DirectionStep out;
    const std::optional<double> stepValue = finiteNumber(step);
    if (!stepValue || *stepValue <= 0) {
        out.error = DirectionStep::Error::step;
        return out;
    }
    // The step is positive here, so the remainder lies in [0, 360) and the direction alone sets
    // the sign: 370 with "down" gives -10. A step of 360 gives a delta of 0 and still counts as
    // valid.
    const double m = std::fmod(*stepValue, 360.0);
    const std::optional<double> speedValue = finiteNumber(speed);
    if (!speedValue || *speedValue <= 0) {
        out.error = DirectionStep::Error::speed;
        return out;
    }
    out.speed = *speedValue;
    switch (direction) {
    case Direction::up:
        out.motorId = 1;
        out.delta = m;
        break;
    case Direction::down:
        out.motorId = 1;
        out.delta = -m;
        break;
    case Direction::left:
        out.motorId = 2;
        out.delta = m;
        break;
    case Direction::right:
        out.motorId = 2;
        out.delta = -m;
        break;
    }
    return out;
}

namespace {

bool hasTransition(const Target& target, std::int64_t point)
{
    // A target without a transition list counts as having no transition points.
    return target.transitionRelation && target.transitionRelation->contains(point);
}

void addOnce(QList<std::int64_t>& list, std::int64_t value)
{
    if (!list.contains(value))
        list.append(value);
}

} // namespace

bool passesCruiseFilter(const Target& target, std::optional<std::int64_t> path, std::optional<std::int64_t> point)
{
    if (!path)
        return true;
    // Both sides are optionals, and `path` is set here, so a target without a path never passes.
    if (target.cruisingPath != path)
        return false;
    return !point || target.cruisingPoint == point || hasTransition(target, *point);
}

QList<std::int64_t> pathChoices(const QList<Target>& targets)
{
    QList<std::int64_t> out;
    for (const Target& t : targets)
        if (t.cruisingPath)
            addOnce(out, *t.cruisingPath);
    std::sort(out.begin(), out.end());
    return out;
}

QList<std::int64_t> pointChoices(const QList<Target>& targets, std::int64_t path, bool transitions)
{
    QList<std::int64_t> out;
    for (const Target& t : targets) {
        if (t.cruisingPath != path)
            continue;
        if (t.cruisingPoint)
            addOnce(out, *t.cruisingPoint);
        if (transitions && t.transitionRelation)
            for (std::int64_t p : *t.transitionRelation)
                addOnce(out, p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString nextJ4TargetId(const QList<Target>& targets)
{
    auto taken = [&targets](const QString& id) {
        return std::any_of(targets.begin(), targets.end(), [&id](const Target& t) { return t.targetId == id; });
    };
    // Starts at the count plus one and only goes up, so gaps stay unfilled: with T_01 and T_03 it
    // tries T_03, finds it taken and returns T_04. Two digits are the minimum width; 100 gives
    // T_100.
    qsizetype n = targets.size() + 1;
    QString id = QStringLiteral("T_%1").arg(n, 2, 10, QLatin1Char('0'));
    while (taken(id)) {
        ++n;
        id = QStringLiteral("T_%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return id;
}

namespace {

void sortPaths(QList<CruisePath>& paths)
{
    // Paths with the same order fall back to the id, so the popup's sequence does not depend on
    // the order of the device's answer.
    std::stable_sort(paths.begin(), paths.end(), [](const CruisePath& a, const CruisePath& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.id < b.id;
    });
}

} // namespace

PathLayout layoutPaths(QList<CruisePath> paths)
{
    sortPaths(paths);
    PathLayout layout;
    for (const CruisePath& p : paths)
        if (!p.fallbackFor)
            layout.groups.append(PathGroup {p, {}});
    // A second pass, because a fallback may sort before its primary and all groups must exist
    // first. Groups hold primaries only, so a fallback that names another fallback ends up among
    // the orphans. Appending in sorted order keeps each group's fallbacks sorted.
    for (const CruisePath& p : paths) {
        if (!p.fallbackFor)
            continue;
        auto group = std::find_if(layout.groups.begin(), layout.groups.end(),
            [&p](const PathGroup& g) { return g.primary.id == p.fallbackFor->pathId; });
        if (group == layout.groups.end())
            layout.orphans.append(p);
        else
            group->fallbacks.append(p);
    }
    return layout;
}

std::optional<QList<SetCruisePathConfigItem>> swapInGroup(const QList<CruisePath>& group, int index, int offset)
{
    const qsizetype other = index + offset;
    if (index < 0 || index >= group.size() || other < 0 || other >= group.size() || offset == 0)
        return std::nullopt;
    QList<CruisePath> reordered = group;
    reordered.swapItemsAt(index, other);
    QList<SetCruisePathConfigItem> items;
    // Every entry gets a new number, so equal or gapped orders are evened out as well: ids 7, 4, 9
    // with index 0 and offset 1 become 4, 7, 9 with orders 1, 2, 3.
    for (qsizetype i = 0; i < reordered.size(); ++i)
        items.append(SetCruisePathConfigItem {reordered[i].id, std::int64_t(i + 1), std::nullopt});
    return items;
}

QList<std::int64_t> deletionOrder(const PathLayout& layout, std::int64_t pathId)
{
    for (const PathGroup& g : layout.groups) {
        if (g.primary.id != pathId)
            continue;
        QList<std::int64_t> out;
        for (const CruisePath& f : g.fallbacks)
            out.append(f.id);
        out.append(pathId);
        return out;
    }
    // Reached for a fallback, an orphan or an unknown id: nothing hangs below it, so it goes
    // alone.
    return {pathId};
}

bool canDeletePoint(const CruisePath& path, std::int64_t pointId)
{
    // The empty check also protects the dereference below, since the maximum of an empty list is
    // its end iterator.
    if (path.fallbackFor || pointId == 0 || path.cruisePoints.isEmpty())
        return false;
    const auto highest = std::max_element(path.cruisePoints.begin(), path.cruisePoints.end(),
        [](const CruisePoint& a, const CruisePoint& b) { return a.id < b.id; });
    return highest->id == pointId;
}

namespace {

// Finds the entry or appends a placeholder without angles. The reference points into the list, so
// use it before the next append, which may move the entries.
KnownPoint& knownPoint(QList<KnownPoint>& points, std::int64_t path, std::int64_t point)
{
    for (KnownPoint& k : points)
        if (k.path == path && k.point == point)
            return k;
    points.append(KnownPoint {path, point, std::nullopt, std::nullopt});
    return points.last();
}

} // namespace

QList<KnownPoint> knownPoints(const QList<Target>& targets, const QList<CruisePath>& paths)
{
    // Keyed by path, then point: a point joins its path's group, even when the path
    // was first seen earlier with other points.
    QList<std::int64_t> pathOrder;
    QList<KnownPoint> flat;
    auto add = [&](std::int64_t path, std::int64_t point) -> KnownPoint& {
        if (!pathOrder.contains(path))
            pathOrder.append(path);
        return knownPoint(flat, path, point);
    };
    for (const Target& t : targets) {
        if (!t.cruisingPath)
            continue;
        if (!pathOrder.contains(*t.cruisingPath))
            pathOrder.append(*t.cruisingPath);
        // The returned entry is ignored: the call only makes sure that a placeholder exists.
        if (t.cruisingPoint)
            add(*t.cruisingPath, *t.cruisingPoint);
        if (t.transitionRelation)
            for (std::int64_t p : *t.transitionRelation)
                add(*t.cruisingPath, p);
    }
    for (const CruisePath& path : paths) {
        if (!pathOrder.contains(path.id))
            pathOrder.append(path.id);
        for (const CruisePoint& p : path.cruisePoints) {
            // Fills the placeholder a target left, or adds a new entry. If the device lists the
            // same point twice, the later angles win.
            KnownPoint& k = add(path.id, p.id);
            k.motor1Angle = p.yAngle;
            k.motor2Angle = p.xAngle;
        }
    }
    // Regroups the flat list by path: entries seen as 2/1, 1/0, 2/5 come out as 2/1, 2/5, 1/0. A
    // path without points adds nothing here.
    QList<KnownPoint> out;
    for (std::int64_t path : pathOrder)
        for (const KnownPoint& k : flat)
            if (k.path == path)
                out.append(k);
    return out;
}

QList<std::int64_t> knownPaths(const QList<Target>& targets, const QList<CruisePath>& paths)
{
    QList<std::int64_t> out;
    for (const Target& t : targets)
        if (t.cruisingPath && !out.contains(*t.cruisingPath))
            out.append(*t.cruisingPath);
    for (const CruisePath& path : paths)
        if (!out.contains(path.id))
            out.append(path.id);
    return out;
}

Nearest nearestPoint(const QList<KnownPoint>& points, std::optional<double> motor1, std::optional<double> motor2)
{
    Nearest out;
    if (!motor1 && !motor2) {
        out.noAngles = true;
        return out;
    }
    double best = std::numeric_limits<double>::infinity();
    for (const KnownPoint& k : points) {
        // Both stored angles are required, even when only one motor is compared.
        if (!k.motor1Angle || !k.motor2Angle)
            continue;
        double d = 0;
        if (motor1)
            d += (*k.motor1Angle - *motor1) * (*k.motor1Angle - *motor1);
        if (motor2)
            d += (*k.motor2Angle - *motor2) * (*k.motor2Angle - *motor2);
        // The strict comparison keeps the first point on a tie. With motor 1 at 10 and motor 2 not
        // given, stored angles 0 and 12 score 100 and 4, so the second wins.
        if (d < best) {
            best = d;
            out.point = k;
        }
    }
    return out;
}

bool isTransitionTarget(const Target& target, std::int64_t point)
{
    // The target's own point takes precedence: listed there as a transition too, it is still
    // measured as its own.
    return target.cruisingPoint != point && hasTransition(target, point);
}

std::optional<ROI> roiAtPoint(const Target& target, std::int64_t point)
{
    if (isTransitionTarget(target, point))
        return target.traRoi;
    return target.roi;
}

InitPlan planInitialization(const QList<Target>& targets, const InitInputs& inputs)
{
    InitPlan plan;
    for (const Target& t : targets) {
        // Optionals are compared as they are, so an unselected path matches targets that have no
        // path. That is how the path and point checks further down can be reached; without such
        // targets the result is noTarget.
        if (t.cameraId != inputs.cameraId || t.cruisingPath != inputs.path)
            continue;
        const bool atPoint = t.cruisingPoint == inputs.point;
        if (atPoint || (inputs.point && hasTransition(t, *inputs.point)))
            plan.targets.append(t);
    }
    // Empties the selection on failure, so that a caller never gets targets along with a failed
    // check; the gains are still 0 then.
    auto fail = [&plan](InitCheck check) {
        plan.check = check;
        plan.targets.clear();
        return plan;
    };
    if (plan.targets.isEmpty())
        return fail(InitCheck::noTarget);
    for (const Target& t : plan.targets)
        if (t.cruisingPoint != inputs.point && !t.traRoi)
            return fail(InitCheck::noTransferRoi);
    if (inputs.exposureThreshold) {
        const std::optional<std::int64_t> threshold = integerNumber(*inputs.exposureThreshold);
        // The limits are inclusive: "0" and "255" pass, while "256" and an empty text fail.
        if (!threshold || *threshold < 0 || *threshold > 255)
            return fail(InitCheck::exposureThreshold);
    }
    const std::optional<std::int64_t> gainX = integerNumber(inputs.gainX);
    if (!gainX)
        return fail(InitCheck::gainX);
    const std::optional<std::int64_t> gainY = integerNumber(inputs.gainY);
    if (!gainY)
        return fail(InitCheck::gainY);
    if (!inputs.path)
        return fail(InitCheck::pathNotSelected);
    if (!inputs.point)
        return fail(InitCheck::pointNotSelected);
    plan.gainX = *gainX;
    plan.gainY = *gainY;
    return plan;
}

bool canStartJ3Test(int selected, std::optional<std::int64_t> path, std::optional<std::int64_t> point)
{
    // The optionals are tested for presence, not value, so path 0 or point 0 counts as chosen.
    return selected > 0 && path && point;
}

} // namespace motortargets
