// Targets: the list, additions, changes, removals, roles and reference points.
#include "sim_methods.h"

#include <nlohmann/json.hpp>

#include <QStringList>

namespace devicesim {

namespace {

// Starts one above the number of targets and counts up to the first free id. With "1" and "3" held
// it tries "3", finds it taken and returns "4"; the gap at "2" is not filled.
QString nextTargetId(const SimState& state)
{
    for (std::size_t n = state.targets.size() + 1;; ++n) {
        const QString id = QString::number(n);
        if (!state.findTarget(id)) {
            return id;
        }
    }
}

RpcResult getTargets(SimState& state, const SimCall&)
{
    return answer(ok(Json {{"targets", state.targets}}));
}

RpcResult addTarget(SimState& state, const SimCall& call)
{
    // Works on a copy, because the id may have to be filled in before the target is stored.
    Json target = requireObject(call.params);
    QString id = textOf(target.value("targetId", Json()));
    if (target.contains("targetId") && !target["targetId"].is_string() && !target["targetId"].is_null()) {
        throw BadParams("targetId must be text");
    }
    // An id that is missing, null or only spaces gets a generated one. Trimming serves this test
    // alone; an id sent with outer spaces is stored as it came.
    if (id.trimmed().isEmpty()) {
        id = nextTargetId(state);
    } else if (state.findTarget(id)) {
        return refuse(QStringLiteral("409"), QStringLiteral("target already exists: ") + id);
    }
    // A missing cameraId means camera 0. Anything other than an integer, such as "1" or 1.0, turns
    // into -1 and so ends in the refusal below.
    const std::int64_t camera = target.value("cameraId", Json(0)).is_number_integer()
        ? target.value("cameraId", Json(0)).get<std::int64_t>()
        : -1;
    if (camera < 0 || camera >= state.cameraCount()) {
        return refuse(QStringLiteral("400"), QStringLiteral("no such camera"));
    }
    target["targetId"] = str(id);
    state.targets.push_back(target);
    // Has to follow the insertion, since it looks for targets without records in the stored list.
    state.syncRecordCounts();
    return answer(ok(Json {{"targetId", str(id)}}), {{targetsFrame(state), 0}});
}

RpcResult setTarget(SimState& state, const SimCall& call)
{
    const Json& list = requireArray(call.params, "targets");
    // The whole list is checked before anything is stored, so one bad entry leaves the targets
    // unchanged.
    for (const Json& t : list) {
        if (!t.is_object() || !t.value("targetId", Json()).is_string()) {
            throw BadParams("every target needs a text targetId");
        }
    }
    // Each target sent takes the place of the device's target with its id (the client
    // sends only the targets it changed); an id the device does not hold is added.
    for (const Json& t : list) {
        // The object is replaced as a whole, so fields the client leaves out are gone. The lookup
        // is repeated for each entry, which keeps the pointer valid after an insertion and lets a
        // repeated new id replace its first copy.
        if (Json* held = state.findTarget(textOf(t["targetId"]))) {
            *held = t;
        } else {
            state.targets.push_back(t);
        }
    }
    state.syncRecordCounts();
    return answer(ok(), {{targetsFrame(state), 0}});
}

RpcResult deleteTarget(SimState& state, const SimCall& call)
{
    const Json& ids = requireArray(call.params, "targetIds");
    for (const Json& id : ids) {
        const QString text = textOf(id);
        // The cruise points are dealt with while the target is still in the list. An id that
        // matches no target is passed over, and the call still succeeds.
        detachTargetFromPoints(state, text);
        for (auto it = state.targets.begin(); it != state.targets.end(); ++it) {
            if (textOf(it->value("targetId", Json())) == text) {
                // Erasing invalidates the iterator, so the loop must end here.
                state.targets.erase(it);
                break;
            }
        }
    }
    return answer(ok(), {{targetsFrame(state), 0}});
}

// Sets role and link together: without a "role" the target becomes "MP", and without a "linkId"
// its link is reset to null. A client that wants to keep a link has to send it again.
RpcResult setTargetRole(SimState& state, const SimCall& call)
{
    const Json& list = requireArray(call.params, "targets");
    for (const Json& item : list) {
        const QString id = requireText(item, "targetId");
        Json* target = state.findTarget(id);
        if (!target) {
            return refuse(QStringLiteral("404"), QStringLiteral("no such target: ") + id);
        }
        (*target)["role"] = item.value("role", Json("MP"));
        (*target)["linkId"] = item.value("linkId", Json());
    }
    return answer(ok(), {{targetsFrame(state), 0}});
}

// Finds each target's reference point again; the outcome follows as events.
RpcResult initRefTargets(SimState& state, const SimCall& call)
{
    const Json& list = requireArray(call.params, "targets");
    Json succeeded = Json::array();
    QStringList failed;
    for (const Json& item : list) {
        const QString id = textOf(item.value("targetId", Json()));
        Json* target = state.findTarget(id);
        if (!target) {
            // An unknown id does not stop the others. It is collected for the error event, and the
            // direct reply is still a success.
            failed << id;
            continue;
        }
        const Json roi = (*target)["roi"];
        // The reference point is simply the middle of the ROI: x 900 with width 300 gives 1050.
        // Missing numbers count as 0.
        const double cx = roi.value("x", 0.0) + roi.value("width", 0.0) / 2;
        const double cy = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
        (*target)["refPoint"] = Json {{"x", cx}, {"y", cy}, {"r", 30.0}};
        (*target)["initTs"] = state.deviceNowMs();
        succeeded.push_back(Json {{"target_id", str(id)}});
    }
    RpcResult result = answer(ok());
    const std::int64_t ts = state.deviceNowMs();
    // The option takes precedence whenever it is set, even at 0, which sends the result without
    // delay.
    const int resultDelay = state.options.refPointResultDelayMs.value_or(state.options.eventDelayMs);
    // This event is sent even when no target succeeded; its list is then empty.
    if (resultDelay >= 0) {
        result.pushes.push_back({Json {{"Event",
                                     Json {{"eventType", "TargetCalcRefPointResult"}, {"ts", ts},
                                         {"data", Json {{"successfulTargets", succeeded}}}}}},
            resultDelay});
    }
    // The error event keeps the general delay and ignores the override, so it is still sent when
    // the result is withheld. With both delays equal, the result is queued first.
    if (!failed.isEmpty()) {
        result.pushes.push_back(
            {Json {{"Event",
                 Json {{"eventType", "RefPointCalcError"}, {"ts", ts},
                     {"msg", str(QStringLiteral("unknown targets: ") + failed.join(QLatin1Char(',')))},
                     {"data", Json::object()}}}},
                state.options.eventDelayMs});
    }
    return result;
}

} // namespace

// Only setTargetRole is registered with a model restriction; the other target methods are added
// without one.
void addTargetMethods(SimMethodTable& table)
{
    table.method("getTargets", getTargets);
    table.method("addTarget", addTarget);
    table.method("setTarget", setTarget);
    table.method("deleteTarget", deleteTarget);
    table.method("setTargetRole", setTargetRole, SimModels::MotorisedOnly);
    table.method("initRefTargets", initRefTargets);
}

} // namespace devicesim
