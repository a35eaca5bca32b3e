// Attributes, identity, profile and cloud settings, camera ISP, fill lights and power.
#include "sim_methods.h"

#include "model/cloud_connection_settings_update.h"

#include <nlohmann/json.hpp>

namespace devicesim {

Json attributeReply(const SimState& state, const QString& reportedId)
{
    // Works on a copy, so the live values laid over it below do not end up in the stored
    // attributes.
    Json client = state.client;
    client["deviceId"] = str(reportedId);
    client["deviceName"] = str(state.deviceName);
    client["model"] = str(state.model);
    client["wyDeviceStatus"] = str(state.status);
    client["cameraFactoryCalibrations"] = state.calibrations;
    client["isp"] = state.isp;
    // The live fields are written last and win over stored ones. If wySetAttributes stored a
    // "deviceName", this reply still shows state.deviceName, which setDeviceName changes.
    Json shared = state.shared;
    shared["model"] = str(state.model);
    shared["wyID"] = str(reportedId);
    shared["deviceName"] = str(state.deviceName);
    shared["wyDeviceStatus"] = str(state.status);
    return ok(Json {{"client", client}, {"shared", shared}});
}

Json deviceProfileReply(const SimState& state)
{
    return ok(Json {{"model", str(state.model)}, {"serialNumber", str(state.serialNumber)},
        {"manufacturer", str(state.manufacturer)}});
}

Json setDeviceProfile(SimState& state, const Json& body)
{
    // is_object() must come first, because value() throws on JSON that is not an object. The check
    // also guarantees that body["model"] exists further down, and a refusal leaves the profile as
    // it was.
    if (!body.is_object() || !body.value("model", Json()).is_string()) {
        return failure(QStringLiteral("400"), QStringLiteral("model must be text"));
    }
    // Serial number and manufacturer are optional: a key left out falls back to the current value.
    // The model is required.
    state.serialNumber = textOf(body.value("serialNumber", Json(str(state.serialNumber))));
    state.manufacturer = textOf(body.value("manufacturer", Json(str(state.manufacturer))));
    state.setModel(textOf(body["model"]));
    return ok();
}

Json cloudConfigReply(const SimState& state)
{
    Json data = state.cloudConfig;
    // The connection status is added to a copy at reply time from the two flags, so the stored
    // configuration does not hold it and cannot go stale.
    data["cloud_connect_status"] = Json {{"cloud1", state.cloud1Connected}, {"cloud2", state.cloud2Connected}};
    return ok(data);
}

Json setCloudConfig(SimState& state, const Json& body)
{
    // Both slots, read as the device reads them: a value of the wrong type is refused.
    CloudConnectionSettingsUpdate update;
    // Parsing comes before any assignment, so a value of the wrong type leaves the configuration
    // and both connection flags unchanged.
    try {
        update = CloudConnectionSettingsUpdate::fromJson(body.is_object() ? body : Json::object());
    } catch (const JsonReadError& e) {
        return failure(QStringLiteral("400"), QString::fromStdString(e.what()));
    }
    state.cloudConfig = Json {{"cloud1", body["cloud1"]}, {"cloud2", body["cloud2"]}};
    // A slot connects when it is switched on; one switched off drops its connection.
    state.cloud1Connected = update.cloud1.enabled;
    state.cloud2Connected = update.cloud2.enabled;
    return ok();
}

Json cloudStatusReply(const SimState& state)
{
    // Reads the same two flags as "cloud_connect_status" in cloudConfigReply, so both answers
    // agree after a slot is switched or setCloudConnected() is called.
    return ok(Json {{"cloud1", state.cloud1Connected}, {"cloud2", state.cloud2Connected}});
}

namespace {

// ---- RPC methods -------------------------------------------------------------------

RpcResult getAttribute(SimState& state, const SimCall& call)
{
    const Json& params = call.params;
    // With "keys" the answer is a selection of the client attributes and has no "shared" part;
    // without it the full reply is sent.
    if (params.is_object() && params.contains("keys")) {
        const Json& keys = requireArray(params, "keys");
        Json client = Json::object();
        // Filters the finished reply and not state.client, so live fields such as "model" and
        // "isp" can be asked for too.
        const Json all = attributeReply(state, state.deviceId)["data"]["client"];
        for (const Json& key : keys) {
            // Unknown names and entries that are not text are skipped, not refused: keys ["model",
            // 5, "nope"] answer with "model" alone. A name given twice appears once.
            if (key.is_string() && all.contains(key.get<std::string>())) {
                client[key.get<std::string>()] = all[key.get<std::string>()];
            }
        }
        return answer(ok(Json {{"client", client}}));
    }
    return answer(attributeReply(state, call.reportedId));
}

RpcResult setAttributes(SimState& state, const SimCall& call)
{
    const Json& params = requireObject(call.params);
    for (auto it = params.begin(); it != params.end(); ++it) {
        // Merges key by key: attributes the call does not name keep their values, and a new name
        // is added.
        state.shared[it.key()] = it.value();
    }
    return answer(Json {{"code", "200"}, {"msg", "success"}});
}

RpcResult setDeviceName(SimState& state, const SimCall& call)
{
    state.deviceName = requireText(call.params, "deviceName");
    return answer(ok());
}

RpcResult ispControl(SimState& state, const SimCall& call)
{
    if (requireText(call.params, "action") != QLatin1String("setConfig")) {
        // SimDevice::call catches this and answers code "400" with the text as its message.
        throw BadParams("unknown action");
    }
    for (const Json& item : requireArray(call.params, "isp")) {
        const std::int64_t camera = requireInt(item, "cameraId");
        // The camera id is used as an index into state.isp, so it is checked first. With two
        // cameras, 0 and 1 pass and 2 is refused.
        if (camera < 0 || camera >= state.cameraCount()) {
            return refuse(QStringLiteral("400"), QStringLiteral("no such camera"));
        }
        // A reference, so the two writes below change the stored entry that attributeReply later
        // sends as "isp".
        Json& entry = state.isp[static_cast<std::size_t>(camera)];
        entry["expTime"] = requireInt(item, "expTime");
        entry["gain"] = requireInt(item, "gain");
    }
    return answer(ok());
}

RpcResult getInfraRedPwm(SimState& state, const SimCall&)
{
    return answer(ok(Json {{"lights", state.lights}}));
}

RpcResult setInfraRedPwm(SimState& state, const SimCall& call)
{
    for (const Json& item : requireArray(call.params, "lights")) {
        const std::int64_t n = requireInt(item, "lightNum");
        const std::int64_t duty = requireInt(item, "dutyCycle");
        // lightNum counts from zero and is the position in state.lights; the bound follows the
        // current number of lights, which depends on the model.
        if (n < 0 || n >= static_cast<std::int64_t>(state.lights.size())) {
            return refuse(QStringLiteral("400"), QStringLiteral("no such light"));
        }
        state.lights[static_cast<std::size_t>(n)]["dutyCycle"] = duty;
    }
    return answer(ok());
}

RpcResult wake(SimState& state, const SimCall&)
{
    // A refused wake is still a successful call: the reply is ok() and just its "success" value
    // turns false.
    return answer(ok(Json {{"success", !state.options.wakeRefused}}));
}

RpcResult shutdown(SimState&, const SimCall& call)
{
    // Called for its check alone: a "duration" that is missing or no integer answers "400". The
    // simulated device changes no state and keeps running.
    requireInt(call.params, "duration");
    return answer(ok());
}

RpcResult reboot(SimState&, const SimCall&)
{
    // Filled by position instead of through answer(), because the third member has to be true
    // here. A change to the member order of RpcResult must be carried over to this line.
    return {ok(), {}, true};
}

// ---- plain HTTP endpoints ----------------------------------------------------------

RpcResult attributeEndpoint(SimState& state, const SimCall& call)
{
    return answer(attributeReply(state, call.reportedId));
}

RpcResult profileEndpoint(SimState& state, const SimCall&)
{
    return answer(deviceProfileReply(state));
}

RpcResult setProfileEndpoint(SimState& state, const SimCall& call)
{
    // For an endpoint, call.params holds the HTTP body, as SimDevice::endpoint passes it in that
    // place.
    return answer(setDeviceProfile(state, call.params));
}

RpcResult cloudConfigEndpoint(SimState& state, const SimCall&)
{
    return answer(cloudConfigReply(state));
}

RpcResult setCloudConfigEndpoint(SimState& state, const SimCall& call)
{
    return answer(setCloudConfig(state, call.params));
}

RpcResult cloudStatusEndpoint(SimState& state, const SimCall&)
{
    return answer(cloudStatusReply(state));
}

} // namespace

void addAttributeMethods(SimMethodTable& table)
{
    table.method("getAttribute", getAttribute);
    table.method("wySetAttributes", setAttributes);
    table.method("setDeviceName", setDeviceName);
    table.method("ispCtl", ispControl);
    table.method("getInfraRedPWM", getInfraRedPwm);
    table.method("setInfraRedPWM", setInfraRedPwm);
    table.method("wake", wake);
    table.method("shutdown", shutdown);
    table.method("reboot", reboot);
    // Two method names share one handler, so a change to reboot affects both.
    table.method("wyReboot", reboot);

    // Endpoints are looked up by HTTP method and path together, which lets GET and POST on one
    // path have separate handlers.
    table.endpoint("GET", "/api/attribute", attributeEndpoint);
    table.endpoint("GET", "/api/device_profile", profileEndpoint);
    table.endpoint("POST", "/api/device_profile", setProfileEndpoint);
    table.endpoint("GET", "/api/config/cloud", cloudConfigEndpoint);
    table.endpoint("POST", "/api/config/cloud", setCloudConfigEndpoint);
    table.endpoint("GET", "/api/cloud/status", cloudStatusEndpoint);
}

} // namespace devicesim
