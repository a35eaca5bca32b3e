#pragma once

// The simulated device's fault switches, in one place.
//
//  - DeviceSimFaults: the switches of a running simulator (DeviceSimulator::faults()).
//    They take effect on the next request or frame.
//  - SimFaultSettings: everything the `device-sim` command line can switch on: those,
//    the DNS-SD faults the simulator starts with (DeviceSimOptions) and the connection
//    faults the program plays out on timers (in process: dropPushConnections() and
//    setRefuseConnections()).
//  - kSimFaultSwitches: one row per command-line flag: its name, the name of its value,
//    its default, its help text and what it sets.
//
// A new fault is a member here and one row of the table.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace devicesim {

struct DeviceSimFaults {
    // Every HTTP reply waits this long.
    std::chrono::milliseconds delay {0};
    // Requests are accepted and never answered (the connection stays open).
    bool noAnswer = false;
    // Non-zero: the reply gets this HTTP status with a JSON body holding `errorText`
    // under `errorKey` ("msg", "message" or "error"), e.g. 500 {"message": "..."}.
    int httpStatus = 0;
    QString errorKey = QStringLiteral("msg");
    QString errorText = QStringLiteral("simulated failure");
    // HTTP 200 with the device's refusal {"code": refusalCode, "msg": errorText}.
    std::optional<QString> refusalCode;
    // Replies carry "code" as a number (200) instead of text ("200").
    bool numericCode = false;
    // Non-empty: the identity answers ("/api/attribute", "getAttribute") carry this id,
    // as a device that was swapped at the same address would.
    QString reportedDeviceId;
    // The push stream sends a malformed text frame and/or a binary frame after each
    // real frame.
    bool malformedFrames = false;
    bool binaryFrames = false;
    // The request faults above (delay, noAnswer, httpStatus, refusalCode) apply only to
    // these RPC methods and plain HTTP requests (a path, "/api/config/cloud", for every
    // verb, or a verb and a path, "GET /api/config/cloud"); empty: to every request.
    QStringList onlyMethods;

    bool appliesTo(const QString& rpcMethod) const { return onlyMethods.isEmpty() || onlyMethods.contains(rpcMethod); }
    // An RPC call by its method; any other request by its path or verb and path.
    bool appliesToRequest(const QString& httpMethod, const QString& path, const QString& rpcMethod) const
    {
        if (onlyMethods.isEmpty() || !rpcMethod.isEmpty()) {
            return appliesTo(rpcMethod);
        }
        return onlyMethods.contains(path) || onlyMethods.contains(httpMethod + QLatin1Char(' ') + path);
    }
    bool operator==(const DeviceSimFaults&) const = default;
};

struct SimFaultSettings {
    DeviceSimFaults faults;
    // DNS-SD answers say "deviceId=" / carry odd TXT lines (DeviceSimOptions).
    bool dnsSdEmptyDeviceId = false;
    bool dnsSdOddTxtLines = false;
    // Non-zero: every push connection is dropped this often.
    std::chrono::milliseconds dropPushEvery {0};
    // Non-zero: connections are refused for this long after the start.
    std::chrono::milliseconds refuseFirst {0};
    // The schedule calls answer in the flat form; "wake" reports that the device did not
    // wake (DeviceSimOptions).
    bool flatScheduleReplies = false;
    bool wakeRefused = false;

    bool operator==(const SimFaultSettings&) const = default;
};

// One command-line flag. `apply` runs when the flag is given, with its value (empty for
// a flag without one); without the flag the switch keeps its default, the value of a
// fresh SimFaultSettings, which `defaultValue` spells out for the help text.
struct SimFaultSwitch {
    const char* flag; // "delay-ms" for --delay-ms
    const char* valueName; // nullptr: a flag that takes no value
    const char* defaultValue; // "": none
    const char* help;
    void (*apply)(SimFaultSettings& settings, const QString& value);
};

inline std::chrono::milliseconds simFaultMs(const QString& value)
{
    return std::chrono::milliseconds(value.toInt());
}

// clang-format off
inline const SimFaultSwitch kSimFaultSwitches[] = {
    {"delay-ms", "ms", "0", "Delay of every reply.",
        [](SimFaultSettings& s, const QString& v) { s.faults.delay = simFaultMs(v); }},
    {"no-answer", nullptr, "", "Accept requests and never answer.",
        [](SimFaultSettings& s, const QString&) { s.faults.noAnswer = true; }},
    {"http-status", "n", "0", "Answer with this HTTP status.",
        [](SimFaultSettings& s, const QString& v) { s.faults.httpStatus = v.toInt(); }},
    {"error-key", "key", "msg", "Key of the error text: msg, message or error.",
        [](SimFaultSettings& s, const QString& v) { s.faults.errorKey = v; }},
    {"error-text", "text", "simulated failure", "Error text of failing replies.",
        [](SimFaultSettings& s, const QString& v) { s.faults.errorText = v; }},
    {"refusal-code", "code", "", "Refuse every call with this code (HTTP 200).",
        [](SimFaultSettings& s, const QString& v) { s.faults.refusalCode = v; }},
    {"numeric-code", nullptr, "", "Send \"code\" as a number.",
        [](SimFaultSettings& s, const QString&) { s.faults.numericCode = true; }},
    {"reported-device-id", "id", "", "Identity answers carry this id.",
        [](SimFaultSettings& s, const QString& v) { s.faults.reportedDeviceId = v; }},
    {"malformed-frames", nullptr, "", "Follow every push frame with a malformed one.",
        [](SimFaultSettings& s, const QString&) { s.faults.malformedFrames = true; }},
    {"binary-frames", nullptr, "", "Follow every push frame with a binary one.",
        [](SimFaultSettings& s, const QString&) { s.faults.binaryFrames = true; }},
    {"only-methods", "a,b", "", "Apply the request faults to these RPC methods (or paths, \"GET /path\").",
        [](SimFaultSettings& s, const QString& v) {
            s.faults.onlyMethods = v.split(QLatin1Char(','), Qt::SkipEmptyParts); }},
    {"drop-socket-every-ms", "ms", "0", "Drop the push connections periodically.",
        [](SimFaultSettings& s, const QString& v) { s.dropPushEvery = simFaultMs(v); }},
    {"refuse-ms", "ms", "0", "Refuse connections for the first MS.",
        [](SimFaultSettings& s, const QString& v) { s.refuseFirst = simFaultMs(v); }},
    {"dnssd-empty-device-id", nullptr, "", "DNS-SD answers carry an empty deviceId.",
        [](SimFaultSettings& s, const QString&) { s.dnsSdEmptyDeviceId = true; }},
    {"dnssd-odd-txt", nullptr, "", "DNS-SD answers carry odd TXT lines.",
        [](SimFaultSettings& s, const QString&) { s.dnsSdOddTxtLines = true; }},
    {"flat-schedule-replies", nullptr, "", "Answer the schedule calls in the flat form.",
        [](SimFaultSettings& s, const QString&) { s.flatScheduleReplies = true; }},
    {"wake-refused", nullptr, "", "Answer \"wake\" with success false.",
        [](SimFaultSettings& s, const QString&) { s.wakeRefused = true; }},
};
// clang-format on

} // namespace devicesim
