#pragma once

// The simulated device's answers, one file per family of methods:
//
//   sim_attributes.cpp   attributes, identity, profile, cloud settings, ISP, fill
//                        lights, power ("/api/attribute", "/api/device_profile",
//                        "/api/config/cloud", "/api/cloud/status")
//   sim_targets.cpp      targets and their reference points
//   sim_motors.cpp       cruise paths and motors (the motorised models)
//   sim_cruise.cpp       the cruise seed's extra paths and the 720-view calculation
//   sim_measurement.cpp  measurement, tests, calibration and the schedule
//   sim_network.cpp      network, Wi-Fi and time
//   sim_push.cpp         pictures and the frames of the push socket "/ws"
//
// Each family lists its methods in its add...Methods function; a new method is one
// line there plus its handler in the same file. A handler receives the device's state
// (SimState) and the call; it answers with a reply body and the frames that follow.
// Params of the wrong form throw BadParams (any exception answers code "400").

#include "sim_state.h"

#include <QHash>
#include <QString>

#include <stdexcept>

namespace devicesim {

// One call as a handler sees it.
struct SimCall {
    const Json& params; // "params" of an RPC call; the JSON body of a plain HTTP request
    QString reportedId; // the id the identity answers carry
};

using SimHandler = RpcResult (*)(SimState& state, const SimCall& call);

enum class SimModels {
    Any,
    MotorisedOnly, // the fixed models answer code "501"
};

class SimMethodTable {
public:
    struct Entry {
        SimHandler handler = nullptr;
        SimModels models = SimModels::Any;
    };

    // An RPC method of "/api/rpc".
    void method(const char* name, SimHandler handler, SimModels models = SimModels::Any);
    // A plain HTTP endpoint, e.g. ("GET", "/api/attribute").
    void endpoint(const char* httpMethod, const char* path, SimHandler handler);

    const Entry* findMethod(const QString& name) const;
    const Entry* findEndpoint(const QString& httpMethod, const QString& path) const;

private:
    QHash<QString, Entry> m_methods;
    QHash<QString, Entry> m_endpoints; // key "GET /api/attribute"
};

// Every family's methods, registered once.
const SimMethodTable& simMethods();

void addAttributeMethods(SimMethodTable& table);
void addTargetMethods(SimMethodTable& table);
void addMotorMethods(SimMethodTable& table);
void addMeasurementMethods(SimMethodTable& table);
void addNetworkMethods(SimMethodTable& table);
void addPushMethods(SimMethodTable& table);

// ---- replies and params ----------------------------------------------------------

Json ok(Json data = nullptr); // {"code": "200", "msg": "success", "data"?}
Json failure(const QString& code, const QString& message); // {"code", "msg", "data": null}
RpcResult answer(Json reply, QList<SimPush> pushes = {});
RpcResult refuse(const QString& code, const QString& message); // an RpcResult of failure()

// Params of the wrong form end the call with code "400".
class BadParams : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const Json& requireObject(const Json& params);
const Json& requireKey(const Json& params, const char* key); // present and not null
QString requireText(const Json& params, const char* key);
std::int64_t requireInt(const Json& params, const char* key);
double requireNumber(const Json& params, const char* key);
const Json& requireArray(const Json& params, const char* key);

std::string str(const QString& text);
QString textOf(const Json& value); // the text of a JSON string; empty for anything else
QString twoDigits(int n);

// ---- what one family offers the others ----------------------------------------

// Attributes.
Json attributeReply(const SimState& state, const QString& reportedId);
Json deviceProfileReply(const SimState& state);
Json setDeviceProfile(SimState& state, const Json& body);
Json cloudConfigReply(const SimState& state);
Json setCloudConfig(SimState& state, const Json& body);
Json cloudStatusReply(const SimState& state);

// Cruise paths and motors.
void detachTargetFromPoints(SimState& state, const QString& id);
bool stepMotors(SimState& state, double seconds); // true when a motor moved
bool motorsMoving(const SimState& state);
// The cruise paths added to the stock seed (sim_cruise.cpp).
void addCruiseSeed(Json& cruisePaths);
void addCruiseMethods(SimMethodTable& table);

// Push frames.
Json statusFrame(const SimState& state);
Json targetsFrame(const SimState& state);
Json motorFrame(const SimState& state);
Json displacementFrame(const SimState& state, std::int64_t tsMs); // null when no target is measured
Json environmentFrame(const SimState& state, std::int64_t tsMs);
Json resourceFrame(const SimState& state);
Json pictureFrame(const SimState& state, int cameraId);

} // namespace devicesim
