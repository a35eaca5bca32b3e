// The cruise-path seed beyond the stock fixture (a second primary path sharing the first
// one's run order, a fallback path whose primary path is gone) and the 720-view
// reference-target calculation with its selectable answer and the reference-point event.

#include "sim_methods.h"

#include <nlohmann/json.hpp>

namespace devicesim {

namespace {

Json point(std::int64_t id, double xAngle, double yAngle)
{
    return Json {{"id", id}, {"targets", Json::array()}, {"transitionTarget", nullptr}, {"xAngle", xAngle},
        {"yAngle", yAngle}, {"basePointTarget", nullptr}, {"setting", nullptr}};
}

// Starts the calculation for the targets it is given. The answer follows the option
// `reply720`; an accepted run reports every known target's new reference point as the
// event "TargetCalcRefPointResult".
RpcResult calculateRefTargets720View(SimState& state, const SimCall& call)
{
    requireInt(call.params, "transitionPointDetectionCameraId");
    Json refTargets = Json::array();
    QList<Json*> found;
    for (const Json& camera : requireArray(call.params, "cameraTargets")) {
        requireInt(camera, "cameraId");
        requireText(camera, "direction");
        requireInt(camera, "cruisingPathIndex");
        requireInt(camera, "cruisingPointIndex");
        for (const Json& target : requireArray(camera, "targets")) {
            const QString id = requireText(target, "targetId");
            requireObject(requireKey(target, "roi"));
            refTargets.push_back(Json {{"targetId", str(id)}, {"xAngle", state.motorAngle[1]},
                {"yAngle", state.motorAngle[0]}, {"score", 0.9}});
            if (Json* t = state.findTarget(id))
                found.push_back(t);
        }
    }
    const QString mode = state.options.reply720;
    if (mode == QLatin1String("500"))
        return refuse(QStringLiteral("500"), QStringLiteral("busy"));

    Json data = Json {{"cruisingPathIndex", call.params["cameraTargets"][0]["cruisingPathIndex"]},
        {"cruisingPointIndex", call.params["cameraTargets"][0]["cruisingPointIndex"]}, {"refTargets", refTargets}};
    Json reply;
    if (mode == QLatin1String("numeric"))
        reply = Json {{"code", 200}, {"msg", "success"}, {"data", data}};
    else if (mode == QLatin1String("0"))
        reply = Json {{"code", "0"}, {"msg", "success"}, {"data", data}};
    else
        reply = ok(data);

    Json succeeded = Json::array();
    for (Json* target : found) {
        const Json roi = (*target)["roi"];
        const double cx = roi.value("x", 0.0) + roi.value("width", 0.0) / 2;
        const double cy = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
        (*target)["refPoint"] = Json {{"x", cx}, {"y", cy}, {"r", 30.0}};
        (*target)["initTs"] = state.deviceNowMs();
        succeeded.push_back(Json {{"target_id", (*target)["targetId"]}});
    }
    RpcResult result = answer(reply);
    const int delay = state.options.refPointResultDelayMs.value_or(state.options.eventDelayMs);
    if (delay >= 0) {
        result.pushes.push_back({Json {{"Event",
                                     Json {{"eventType", "TargetCalcRefPointResult"}, {"ts", state.deviceNowMs()},
                                         {"data", Json {{"successfulTargets", succeeded}}}}}},
            delay});
    }
    return result;
}

} // namespace

void addCruiseSeed(Json& cruisePaths)
{
    // Path 4: a second primary path with the same run order as path 1.
    cruisePaths.push_back(Json {{"id", 4}, {"enabled", true}, {"order", 1}, {"fallbackFor", nullptr},
        {"cruisePoints", Json::array({point(0, 45.0, 5.0), point(1, 135.0, 20.0), point(2, 270.0, 30.0)})}});
    // Path 6: the fallback of a path that no longer exists.
    cruisePaths.push_back(Json {{"id", 6}, {"enabled", false}, {"order", 0}, {"fallbackFor", 9},
        {"cruisePoints", Json::array({point(0, 300.0, 40.0)})}});
}

void addCruiseMethods(SimMethodTable& table)
{
    // Replaces the plain answer of the motor family.
    table.method("wyCalculateRefTargets720View", calculateRefTargets720View, SimModels::MotorisedOnly);
}

} // namespace devicesim
