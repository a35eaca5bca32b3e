// Measurement: starting and stopping it, the test run, the factory calibration of a
// camera, and the measurement schedule.
#include "sim_methods.h"

#include "model/measure_schedule.h"

#include <nlohmann/json.hpp>

namespace devicesim {

namespace {

// Checks that the three settings are present and of the right type, but neither uses nor stores
// their values. A missing or wrong one throws BadParams before the status changes.
RpcResult startMeasurement(SimState& state, const SimCall& call)
{
    requireText(call.params, "measureMode");
    requireInt(call.params, "syncMeasureDuration");
    requireInt(call.params, "roundRobinInterval");
    // The status is set before statusFrame() builds the frame from the state, so the frame carries
    // the new value. "1" is also what getMeasureSchedule tests to decide that the device measures.
    state.status = QStringLiteral("1");
    return answer(Json {{"code", "200"}, {"msg", "success"}}, {{statusFrame(state), 0}});
}

// cameraId must be an integer, but its value is not looked at: the status belongs to the whole
// device.
RpcResult stopMeasure(SimState& state, const SimCall& call)
{
    requireInt(call.params, "cameraId");
    state.status = QStringLiteral("2");
    return answer(Json {{"code", "200"}, {"msg", "success"}}, {{statusFrame(state), 0}});
}

RpcResult wyTest(SimState&, const SimCall& call)
{
    requireArray(call.params, "cameraTargets");
    return answer(ok());
}

// The reply says success whether or not the calibration works; the outcome follows as a pushed
// event after eventDelayMs. Only an unknown camera is refused in the reply itself.
RpcResult factoryCalibration(SimState& state, const SimCall& call)
{
    const Json& params = call.params;
    const std::int64_t camera = requireInt(params, "cameraId");
    // Must come before the cast to size_t below, which would turn -1 into a huge index. With two
    // cameras, 0 and 1 pass.
    if (camera < 0 || camera >= state.cameraCount()) {
        return refuse(QStringLiteral("400"), QStringLiteral("no such camera"));
    }
    // This path returns before the stored calibration is touched, so a failed run leaves the
    // earlier values as they were.
    if (state.options.factoryCalibrationFails) {
        RpcResult failed = answer(ok());
        failed.pushes.push_back(
            {Json {{"Event",
                 Json {{"eventType", "FactoryCalibration"}, {"ts", state.deviceNowMs()}, {"msg", "calibration failed"},
                     {"data",
                         Json {{"camera", camera}, {"status", false}, {"accuracy", nullptr},
                             {"error", "no marks found"}}}}}},
                state.options.eventDelayMs});
        return failed;
    }
    Json& cal = state.calibrations[static_cast<std::size_t>(camera)];
    // A key that is absent or null keeps its stored value, so a call with only focalLength works
    // on the roi already held.
    for (const char* key : {"targetModel", "actualMeasureDistance", "roi", "focalLength"}) {
        if (params.contains(key) && !params[key].is_null()) {
            cal[key] = params[key];
        }
    }
    const Json roi = cal["roi"];
    const double x = roi.value("x", 0.0);
    const double y = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
    const double w = roi.value("width", 0.0);
    cal["isCalibrated"] = true;
    cal["ts"] = state.deviceNowMs();
    // Three points on the horizontal middle line of the roi, at 20, 50 and 80 percent of its
    // width. A roi of x 100, y 50, width 200, height 40 gives y 70 and x 140, 200 and 260.
    cal["pixelPosition"] = Json {{"x1", x + w * 0.2}, {"y1", y}, {"r1", 18.5}, {"x2", x + w * 0.5}, {"y2", y},
        {"r2", 18.5}, {"x3", x + w * 0.8}, {"y3", y}, {"r3", 18.5}};
    RpcResult result = answer(ok());
    const std::int64_t ts = state.deviceNowMs();
    result.pushes.push_back(
        {Json {{"Event",
             Json {{"eventType", "FactoryCalibration"}, {"ts", ts}, {"msg", "done"},
                 {"data", Json {{"camera", camera}, {"status", true}, {"accuracy", 0.02}, {"error", nullptr}}}}}},
            state.options.eventDelayMs});
    result.pushes.push_back(
        {Json {{"Attributes", Json {{"accuracyCalibrated", true}, {"cameraId", camera}}}}, state.options.eventDelayMs});
    return result;
}

// The schedule and its status in the reply form the device is set to; the status says
// whether the device measures now.
RpcResult getMeasureSchedule(SimState& state, const SimCall&)
{
    // A copy, so the two values worked out for the reply do not get into the stored status.
    Json status = state.scheduleStatus;
    const bool measuring = state.status == QLatin1String("1");
    status["measuring"] = measuring;
    // The stored flag counts only while the device measures. After wyStopMeasure the reply says
    // false even if the flag is still true in the state.
    status["runningBySchedule"] = measuring && status.value("runningBySchedule", false);
    if (state.options.flatScheduleReplies) {
        Json reply = ok();
        reply.erase("data");
        reply["schedule"] = state.schedule;
        reply["status"] = std::move(status);
        return answer(std::move(reply));
    }
    return answer(ok(Json {{"schedule", state.schedule}, {"status", std::move(status)}}));
}

RpcResult setMeasureSchedule(SimState& state, const SimCall& call)
{
    const Json& schedule = requireKey(call.params, "schedule");
    MeasureSchedule::fromJson(schedule); // refuses a schedule of the wrong form
    // Reached only if fromJson() did not throw, so a refused schedule leaves the old one in place.
    // The JSON is stored as it was sent, not as parsed, and the reply gives it back in that form.
    state.schedule = schedule;
    state.scheduleStatus["configured"] = true;
    state.scheduleStatus["enabled"] = schedule.value("enabled", false);
    return getMeasureSchedule(state, call);
}

// Resets single keys rather than the whole schedule, so its other keys survive and are still
// answered.
RpcResult clearMeasureSchedule(SimState& state, const SimCall& call)
{
    state.schedule["enabled"] = false;
    state.schedule["windows"] = Json::array();
    state.scheduleStatus["configured"] = false;
    state.scheduleStatus["enabled"] = false;
    state.scheduleStatus["runningBySchedule"] = false;
    state.scheduleStatus["nextStartAt"] = nullptr;
    return getMeasureSchedule(state, call);
}

} // namespace

void addMeasurementMethods(SimMethodTable& table)
{
    table.method("startMeasurement", startMeasurement);
    table.method("wyStopMeasure", stopMeasure);
    table.method("wyTest", wyTest);
    table.method("wyFactoryCalibration", factoryCalibration);
    table.method("getMeasureSchedule", getMeasureSchedule);
    table.method("setMeasureSchedule", setMeasureSchedule);
    table.method("clearMeasureSchedule", clearMeasureSchedule);
}

} // namespace devicesim
