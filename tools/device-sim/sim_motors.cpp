// Cruise paths and motors of the motorised models: the paths, their points and the
// targets seen from each point; the two motors, which turn toward their targets.
#include "sim_methods.h"

#include "model/device_spec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace devicesim {

namespace {

// Returns a pointer into the list, or null. Adding or erasing a path can make it invalid, so look
// the path up again afterwards. An entry without an id compares as null and does not match.
Json* findPath(SimState& state, std::int64_t pathId)
{
    for (Json& path : state.cruisePaths) {
        if (path.value("id", Json()) == Json(pathId)) {
            return &path;
        }
    }
    return nullptr;
}

Json* findPoint(Json& path, std::int64_t pointId)
{
    for (Json& point : path["cruisePoints"]) {
        if (point.value("id", Json()) == Json(pointId)) {
            return &point;
        }
    }
    return nullptr;
}

// Motor ids start at 1, while the motorAngle, motorTarget and motorSpeed arrays start at 0.
// Callers check the id here before they index with id - 1.
bool hasMotor(const SimState& state, int motorId)
{
    return DeviceSpec::getAvailableMotors(state.model).contains(motorId);
}

RpcResult getCruisePaths(SimState& state, const SimCall&)
{
    return answer(ok(state.cruisePaths));
}

// Works out free ids as one past the highest in use, without filling gaps: paths 1 and 3 give
// nextPathId 4. Path ids start at 1 but point ids at 0, so a path without points gives nextPointId
// 0.
RpcResult availableCruisePathOptions(SimState& state, const SimCall&)
{
    std::int64_t nextPath = 1;
    Json paths = Json::array();
    for (const Json& path : state.cruisePaths) {
        const std::int64_t id = path.value("id", std::int64_t {0});
        nextPath = std::max(nextPath, id + 1);
        std::int64_t nextPoint = 0;
        Json points = Json::array();
        for (const Json& point : path["cruisePoints"]) {
            const std::int64_t pid = point.value("id", std::int64_t {0});
            nextPoint = std::max(nextPoint, pid + 1);
            const auto count = static_cast<std::int64_t>(point["targets"].size());
            points.push_back(Json {{"id", pid}, {"isPlaceholder", count == 0}, {"targetCount", count}});
        }
        paths.push_back(Json {{"enabled", path.value("enabled", true)}, {"id", id},
            {"fallbackFor", path.value("fallbackFor", Json())}, {"nextPointId", nextPoint}, {"points", points}});
    }
    return answer(ok(Json {{"nextPathId", nextPath}, {"paths", paths}}));
}

// Moves the given targets to one cruise point and creates the path and the point if they do not
// exist. The assignment is held twice, in the point's "targets" list and in the target's
// cruisingPath and cruisingPoint, and both sides must be changed together.
RpcResult setTargetCruisePath(SimState& state, const SimCall& call)
{
    const Json& params = call.params;
    const std::int64_t pathId = requireInt(params, "cruisingPath");
    const std::int64_t pointId = requireInt(params, "cruisingPoint");
    const Json& ids = requireArray(params, "targets");
    // All ids are checked before anything is edited, so an unknown target changes nothing. The
    // later loop relies on this when it uses findTarget() without a null check.
    for (const Json& id : ids) {
        if (!id.is_string() || !state.findTarget(textOf(id))) {
            return refuse(
                QStringLiteral("404"), QStringLiteral("no such target: ") + QString::fromStdString(id.dump()));
        }
    }
    Json* path = findPath(state, pathId);
    if (!path) {
        // A new path goes to the end: one past the highest order, so orders 0 and 2 give 3, and
        // the first path gets 0.
        std::int64_t order = 0;
        for (const Json& p : state.cruisePaths) {
            order = std::max(order, p.value("order", std::int64_t {0}) + 1);
        }
        state.cruisePaths.push_back(Json {{"id", pathId}, {"enabled", true}, {"order", order},
            {"fallbackFor", params.value("fallbackFor", Json())}, {"cruisePoints", Json::array()}});
        // Taken after push_back, which may move the whole array and leave older pointers dangling.
        path = &state.cruisePaths.back();
    } else if (params.contains("fallbackFor") && !params["fallbackFor"].is_null()) {
        (*path)["fallbackFor"] = params["fallbackFor"];
    }
    // Applies to new and existing paths alike and replaces the order worked out above. A value
    // that is not an integer is ignored here, while setCruisePathConfig refuses it.
    if (params.value("order", Json()).is_number_integer()) {
        (*path)["order"] = params["order"];
    }
    Json* point = findPoint(*path, pointId);
    // A new point takes the angles at which the motors stand now, even in the middle of a turn:
    // xAngle from motor 2 (index 1), yAngle from motor 1 (index 0).
    if (!point) {
        (*path)["cruisePoints"].push_back(Json {{"id", pointId}, {"targets", Json::array()},
            {"transitionTarget", nullptr}, {"xAngle", state.motorAngle[1]}, {"yAngle", state.motorAngle[0]},
            {"basePointTarget", nullptr}, {"setting", nullptr}});
        point = &(*path)["cruisePoints"].back();
    }
    // Takes the targets off every point, this one included, before they are added below. A target
    // that is already here is therefore not listed a second time, and one coming from another
    // point does not stay behind there.
    for (const Json& id : ids) {
        detachTargetFromPoints(state, textOf(id));
    }
    // Detaching may not move the point: paths and points are only edited in place.
    point = findPoint(*findPath(state, pathId), pointId);
    for (const Json& id : ids) {
        (*point)["targets"].push_back(id);
        Json* target = state.findTarget(textOf(id));
        (*target)["cruisingPath"] = pathId;
        (*target)["cruisingPoint"] = pointId;
    }
    // Has to follow the detaching, which clears basePointTarget wherever it names a moved target.
    // Sending a point its own base target again without this param therefore leaves the point
    // without a base.
    if (params.value("basePointTarget", Json()).is_string()) {
        (*point)["basePointTarget"] = params["basePointTarget"];
    }
    if (params.value("setting", Json()).is_object()) {
        (*point)["setting"] = params["setting"];
    }
    return answer(ok());
}

// Removes at one of three levels: no cruisingPoint drops the whole path, a point without targets
// drops that point, and a point with targets takes only those off it.
RpcResult removeTargetCruisePath(SimState& state, const SimCall& call)
{
    const Json& params = call.params;
    const std::int64_t pathId = requireInt(params, "cruisingPath");
    Json* path = findPath(state, pathId);
    if (!path) {
        return refuse(QStringLiteral("404"), QStringLiteral("no such cruise path"));
    }
    // Clears only the target's side of the assignment, so it has to run while the point and its
    // list still exist. Ids without a matching target are skipped.
    const auto unassign = [&state](const Json& point) {
        for (const Json& id : point["targets"]) {
            if (Json* target = state.findTarget(textOf(id))) {
                (*target)["cruisingPath"] = nullptr;
                (*target)["cruisingPoint"] = nullptr;
            }
        }
    };
    const Json pointValue = params.value("cruisingPoint", Json());
    if (pointValue.is_null()) {
        // Without a point the whole path goes.
        for (const Json& point : (*path)["cruisePoints"]) {
            unassign(point);
        }
        for (auto it = state.cruisePaths.begin(); it != state.cruisePaths.end(); ++it) {
            if (it->value("id", Json()) == Json(pathId)) {
                // The erase makes the iterator and the path pointer invalid, hence the break and
                // the return without another use of either.
                state.cruisePaths.erase(it);
                break;
            }
        }
        return answer(ok());
    }
    const std::int64_t pointId = requireInt(params, "cruisingPoint");
    Json* point = findPoint(*path, pointId);
    if (!point) {
        return refuse(QStringLiteral("404"), QStringLiteral("no such cruise point"));
    }
    const Json ids = params.value("targets", Json());
    if (!ids.is_null() && !ids.is_array()) {
        throw BadParams("targets must be a list");
    }
    // An empty list means the same as no list: "targets": [] removes the point and does not leave
    // it untouched.
    if (ids.is_null() || ids.empty()) {
        // No targets named: the point itself goes, its targets stay unassigned.
        unassign(*point);
        Json& points = (*path)["cruisePoints"];
        for (auto it = points.begin(); it != points.end(); ++it) {
            if (it->value("id", Json()) == Json(pointId)) {
                points.erase(it);
                break;
            }
        }
        return answer(ok());
    }
    // The point stays even when its last target goes; availableCruisePathOptions then reports it
    // with isPlaceholder true and targetCount 0.
    Json& list = (*point)["targets"];
    for (const Json& id : ids) {
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        if (Json* target = state.findTarget(textOf(id))) {
            (*target)["cruisingPath"] = nullptr;
            (*target)["cruisingPoint"] = nullptr;
        }
    }
    return answer(ok());
}

// Here params is itself the list, one object per path. An order or enabled that is absent or null
// keeps the path's present value.
RpcResult setCruisePathConfig(SimState& state, const SimCall& call)
{
    if (!call.params.is_array()) {
        throw BadParams("params must be a list");
    }
    for (const Json& item : call.params) {
        Json* path = findPath(state, requireInt(item, "cruisingPath"));
        if (!path) {
            return refuse(QStringLiteral("404"), QStringLiteral("no such cruise path"));
        }
        const Json order = item.value("order", Json());
        const Json enabled = item.value("enabled", Json());
        // Both values are checked before either is written, so an item with a good order and a bad
        // enabled changes nothing on its path.
        if ((!order.is_null() && !order.is_number_integer()) || (!enabled.is_null() && !enabled.is_boolean())) {
            throw BadParams("order must be an integer and enabled a boolean");
        }
        if (!order.is_null()) {
            (*path)["order"] = order;
        }
        if (!enabled.is_null()) {
            (*path)["enabled"] = enabled;
        }
    }
    return answer(ok());
}

// With a positive vel this only sets the goal and the speed; stepMotors() then does the turning,
// and getMotorAngle shows the progress. With vel 2, a turn from 0 to 90 takes 4.5 seconds at 20
// degrees a second.
RpcResult moveMotor(SimState& state, const SimCall& call)
{
    const std::int64_t motor = requireInt(call.params, "motorId");
    const double angle = requireNumber(call.params, "angle");
    const double vel = requireNumber(call.params, "vel");
    if (!hasMotor(state, static_cast<int>(motor))) {
        return refuse(QStringLiteral("400"), QStringLiteral("no such motor"));
    }
    // 0 is allowed and 360 is not, so a full turn has just one spelling.
    if (angle < 0 || angle >= 360) {
        return refuse(QStringLiteral("400"), QStringLiteral("angle out of range"));
    }
    state.motorTarget[motor - 1] = angle;
    state.motorSpeed[motor - 1] = vel;
    // Without a positive speed the motor jumps. Angle and target are then equal, so motorsMoving()
    // does not count this motor, and the frame with the new position is sent from here.
    if (vel <= 0) {
        state.motorAngle[motor - 1] = angle;
        return answer(ok(), {{motorFrame(state), 0}});
    }
    return answer(ok());
}

RpcResult getMotorAngle(SimState& state, const SimCall&)
{
    // Only the motors the model has are answered (Z5: the horizontal motor alone); a
    // turning motor answers where it is on its way.
    Json angles = Json::object();
    if (hasMotor(state, 1)) {
        angles["motorId1Angle"] = state.motorAngle[0];
    }
    if (hasMotor(state, 2)) {
        angles["motorId2Angle"] = state.motorAngle[1];
    }
    return answer(ok(angles));
}

RpcResult rebootMotor(SimState&, const SimCall&)
{
    // Built by hand because ok() has the fixed text "success". The motors keep their angles and
    // targets.
    return answer(Json {{"code", "200"}, {"msg", "motor rebooted"}});
}

RpcResult setZeroPointMotor(SimState& state, const SimCall& call)
{
    for (const Json& id : requireArray(call.params, "motorId")) {
        if (!id.is_number_integer() || !hasMotor(state, id.get<int>())) {
            return refuse(QStringLiteral("400"), QStringLiteral("no such motor"));
        }
        // Angle and target are both zeroed. With the angle alone, stepMotors() would turn the
        // motor back toward its old target; this way a motor that is under way stops as well.
        state.motorAngle[id.get<int>() - 1] = 0;
        state.motorTarget[id.get<int>() - 1] = 0;
    }
    return answer(ok(), {{motorFrame(state), 0}});
}

} // namespace

// Clears the points' side only; the target's own cruisingPath and cruisingPoint are left to the
// caller. No point or path is removed, even if its list becomes empty.
void detachTargetFromPoints(SimState& state, const QString& id)
{
    const Json value(str(id));
    for (Json& path : state.cruisePaths) {
        for (Json& point : path["cruisePoints"]) {
            Json& list = point["targets"];
            list.erase(std::remove(list.begin(), list.end(), value), list.end());
            if (point.value("basePointTarget", Json()) == value) {
                point["basePointTarget"] = nullptr;
            }
        }
    }
}

// Exact comparison of doubles works here because stepMotors() copies the target value itself on
// the last step, leaving no rounding remainder.
bool motorsMoving(const SimState& state)
{
    return state.motorAngle[0] != state.motorTarget[0] || state.motorAngle[1] != state.motorTarget[1];
}

// Moves each motor by one time slice. It returns true on the call that reaches the target too, and
// false from the next one on, so the final position also counts as a move.
bool stepMotors(SimState& state, double seconds)
{
    bool moved = false;
    for (int m = 0; m < 2; ++m) {
        const double diff = state.motorTarget[m] - state.motorAngle[m];
        if (diff == 0) {
            continue;
        }
        // Speeds below 1 count as 1, so 0.5 still turns 10 degrees a second and a motor cannot get
        // stuck short of its target.
        const double step = std::max(1.0, state.motorSpeed[m]) * 10 * seconds; // speed 1 turns 10 degrees a second
        // The last step is cut to land on the target: at speed 3 and 0.1 seconds a step is 3
        // degrees, so 10 to 17 runs 13, 16, 17. The way does not wrap at 360: from 350 to 10 the
        // motor turns back through 340 degrees.
        state.motorAngle[m]
            = std::abs(diff) <= step ? state.motorTarget[m] : state.motorAngle[m] + (diff > 0 ? step : -step);
        moved = true;
    }
    return moved;
}

void addMotorMethods(SimMethodTable& table)
{
    // Every method here carries this mark, since handlers such as getCruisePaths do not check the
    // model themselves.
    const auto motorised = SimModels::MotorisedOnly;
    table.method("getCruisePaths", getCruisePaths, motorised);
    table.method("getAvailableCruisePathOptions", availableCruisePathOptions, motorised);
    table.method("setTargetCruisePath", setTargetCruisePath, motorised);
    table.method("removeTargetCruisePath", removeTargetCruisePath, motorised);
    table.method("setCruisePathConfig", setCruisePathConfig, motorised);
    table.method("wyMoveMotor", moveMotor, motorised);
    table.method("getMotorAngle", getMotorAngle, motorised);
    table.method("rebootMotor", rebootMotor, motorised);
    table.method("wySetZeroPointMotor", setZeroPointMotor, motorised);
}

} // namespace devicesim
