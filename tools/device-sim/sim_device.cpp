/*
 * Connects the device's public calls to one shared state and to handlers found in a method table.
 * An RPC call or HTTP request is looked up by name, run against the state, and comes back as a
 * reply; an exception on the way becomes a refusal. Frames, motor steps and the direct reply calls
 * skip the table and go to free functions that work on the same state, so a change made by one
 * call shows in the next answer or frame.
 */
#include "sim_device.h"

#include "sim_methods.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <exception>

namespace devicesim {

namespace {

// Runs a handler; whatever it throws (params of the wrong form) answers code "400".
RpcResult run(const SimMethodTable::Entry& entry, SimState& state, const Json& params, const QString& reportedId)
{
    try {
        // An empty reported id means the device's own, so handlers can use call.reportedId without
        // testing it.
        return entry.handler(state, SimCall {params, reportedId.isEmpty() ? state.deviceId : reportedId});
    } catch (const std::exception& e) {
        return refuse(QStringLiteral("400"), QString::fromStdString(e.what()));
    }
}

} // namespace

SimDevice::SimDevice(SimDeviceOptions options)
    : m_state(std::move(options))
{
}

int SimDevice::cameraCount() const
{
    return m_state.cameraCount();
}

bool SimDevice::motorised() const
{
    return m_state.motorised();
}

QSize SimDevice::pictureSize() const
{
    return m_state.pictureSize();
}

void SimDevice::setDeviceId(const QString& id)
{
    m_state.deviceId = id;
}

void SimDevice::setModel(const QString& model)
{
    m_state.setModel(model);
}

void SimDevice::setTargets(const Json& targets)
{
    // Anything but an array becomes an empty list, so code that walks the targets can rely on an
    // array.
    m_state.targets = targets.is_array() ? targets : Json::array();
    // Must follow the assignment, because the record counts are matched to the new targets.
    m_state.syncRecordCounts();
}

double SimDevice::motorAngle(int motorId) const
{
    // Motor ids start at 1 and the array at 0, so motor 2 reads index 1. Any other id gives 0.0,
    // which looks the same as a motor standing at zero.
    return (motorId == 1 || motorId == 2) ? m_state.motorAngle[motorId - 1] : 0.0;
}

double SimDevice::motorTarget(int motorId) const
{
    return (motorId == 1 || motorId == 2) ? m_state.motorTarget[motorId - 1] : 0.0;
}

// Slot 1 is the first cloud; any other number means the second, as in cloudConnected().
void SimDevice::setCloudConnected(int slot, bool connected)
{
    (slot == 1 ? m_state.cloud1Connected : m_state.cloud2Connected) = connected;
}

RpcResult SimDevice::call(const QString& method, const Json& params, const QString& reportedId)
{
    const SimMethodTable::Entry* entry = simMethods().findMethod(method);
    if (!entry) {
        return refuse(QStringLiteral("404"), QStringLiteral("unknown method: ") + method);
    }
    // Tested after the lookup and before the handler: an unknown name answers "404" on every
    // model, while a known motor method on a fixed model answers "501" without running.
    if (entry->models == SimModels::MotorisedOnly && !m_state.motorised()) {
        return refuse(QStringLiteral("501"), QStringLiteral("not supported by model ") + m_state.model);
    }
    return run(*entry, m_state, params, reportedId);
}

std::optional<Json> SimDevice::endpoint(
    const QString& httpMethod, const QString& path, const Json& body, const QString& reportedId)
{
    const SimMethodTable::Entry* entry = simMethods().findEndpoint(httpMethod, path);
    if (!entry) {
        // No value means that no such endpoint exists; a request that was found but refused still
        // returns a reply.
        return std::nullopt;
    }
    // Passes on the reply alone; pushes and the other members of the RpcResult are dropped for
    // plain HTTP.
    return run(*entry, m_state, body, reportedId).reply;
}

Json SimDevice::attributeReply(const QString& reportedId) const
{
    // The namespace prefix is needed: without it the name would find this member function instead
    // of the free one. The same holds for the forwarding calls below.
    return devicesim::attributeReply(m_state, reportedId);
}

Json SimDevice::deviceProfileReply() const
{
    return devicesim::deviceProfileReply(m_state);
}

Json SimDevice::setDeviceProfile(const Json& body)
{
    return devicesim::setDeviceProfile(m_state, body);
}

Json SimDevice::cloudConfigReply() const
{
    return devicesim::cloudConfigReply(m_state);
}

Json SimDevice::setCloudConfig(const Json& body)
{
    return devicesim::setCloudConfig(m_state, body);
}

Json SimDevice::cloudStatusReply() const
{
    return devicesim::cloudStatusReply(m_state);
}

Json SimDevice::statusFrame() const
{
    return devicesim::statusFrame(m_state);
}

Json SimDevice::targetsFrame() const
{
    return devicesim::targetsFrame(m_state);
}

Json SimDevice::motorFrame() const
{
    return devicesim::motorFrame(m_state);
}

Json SimDevice::displacementFrame(std::int64_t tsMs) const
{
    return devicesim::displacementFrame(m_state, tsMs);
}

Json SimDevice::environmentFrame(std::int64_t tsMs) const
{
    return devicesim::environmentFrame(m_state, tsMs);
}

Json SimDevice::resourceFrame() const
{
    return devicesim::resourceFrame(m_state);
}

Json SimDevice::eventFrame(const QString& eventType, const QString& msg) const
{
    // Stamped with the device clock, so the drift is included, whereas displacement and
    // environment frames take their time from the caller. "data" is an empty object here.
    return Json {{"Event",
        Json {{"eventType", eventType.toStdString()}, {"ts", m_state.deviceNowMs()}, {"msg", msg.toStdString()},
            {"data", Json::object()}}}};
}

Json SimDevice::pictureFrame(int cameraId) const
{
    return devicesim::pictureFrame(m_state, cameraId);
}

bool SimDevice::stepMotors(double seconds)
{
    return devicesim::stepMotors(m_state, seconds);
}

bool SimDevice::motorsMoving() const
{
    return devicesim::motorsMoving(m_state);
}

Json SimDevice::ok(Json data)
{
    return devicesim::ok(std::move(data));
}

Json SimDevice::failure(const QString& code, const QString& message)
{
    return devicesim::failure(code, message);
}

} // namespace devicesim
