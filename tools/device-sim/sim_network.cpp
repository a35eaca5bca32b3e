// Network, Wi-Fi and time: the wired interface, the Wi-Fi interfaces, the device
// clock (with its drift), NTP and the time zone.
#include "sim_methods.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace devicesim {

namespace {

// Reads the device clock once, so that the text, the seconds and the milliseconds in the answer
// describe the same instant. getSysTime returns this object directly and setTimeZone nests it
// under "deviceTime".
Json deviceTimeInfo(const SimState& state)
{
    const std::int64_t ms = state.deviceNowMs();
    const QTimeZone zone(state.timezone.toUtf8());
    // A zone id Qt does not know falls back to UTC for the calculation, while the "timezone" field
    // still reports the stored text.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone.isValid() ? zone : QTimeZone::utc());
    const int offset = local.offsetFromUtc();
    // The sign is written apart from the digits, so the divisions must work on a positive number.
    // An offset of -12600 seconds becomes a minus sign, 3 hours and 30 minutes.
    const int absOffset = std::abs(offset);
    const QString offsetText = QStringLiteral("%1%2:%3")
                                   .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(twoDigits(absOffset / 3600))
                                   .arg(twoDigits((absOffset % 3600) / 60));
    return Json {{"dateTime", str(local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + offsetText)},
        {"timestamp", ms / 1000}, {"timestampMillis", ms}, {"timezone", str(state.timezone)},
        {"timezoneOffsetSeconds", offset}, {"timezoneOffset", str(offsetText)}};
}

RpcResult getNetConfig(SimState& state, const SimCall&)
{
    return answer(ok(Json {{"config", state.netConfig}}));
}

RpcResult setNetConfig(SimState& state, const SimCall& call)
{
    const Json& params = call.params;
    const QString mode = requireText(params, "mode");
    // Checked before the first write, so a rejected mode leaves the stored configuration as it
    // was.
    if (mode != QLatin1String("dhcp") && mode != QLatin1String("static")) {
        throw BadParams("mode must be dhcp or static");
    }
    // Merges only these keys. One that was not sent keeps its stored value, and other parameters
    // do not reach the configuration.
    for (const char* key : {"interface", "mode", "address", "netmask", "gateway", "dns1", "dns2"}) {
        if (params.contains(key)) {
            state.netConfig[key] = params[key];
        }
    }
    // The fixture supplies the shape of the reply; its sample configuration is then replaced by
    // the merged one.
    Json data = deviceFixture(QStringLiteral("set_net_config.json"))["data"];
    data["config"] = state.netConfig;
    data["applied"] = params.value("applyImmediately", true);
    data["warnings"] = Json::array();
    return answer(ok(data));
}

RpcResult getWifi(SimState& state, const SimCall&)
{
    return answer(ok(state.wifi));
}

RpcResult setWifi(SimState& state, const SimCall& call)
{
    const Json& params = requireObject(call.params);
    // The main switch is stored before the interfaces are handled, because each interface's "up"
    // state below depends on it.
    if (params.contains("wifi")) {
        if (!params["wifi"].is_boolean()) {
            throw BadParams("wifi must be a boolean");
        }
        state.wifi["wifi"] = params["wifi"];
    }
    if (params.contains("config") && !params["config"].is_null()) {
        if (!params["config"].is_object()) {
            throw BadParams("config must be an object");
        }
        for (auto it = params["config"].begin(); it != params["config"].end(); ++it) {
            if (!it.value().is_object()) {
                throw BadParams("config entries must be objects");
            }
            // Indexing creates the entry when the interface name is new. The loop then overwrites
            // single fields, so those not sent survive.
            Json& entry = state.wifi["config"][it.key()];
            for (auto field = it.value().begin(); field != it.value().end(); ++field) {
                entry[field.key()] = field.value();
            }
            // An interface is up only when it is enabled and the main switch is on: "enabled" true
            // with "wifi" false gives "up" false.
            state.wifi["status"][it.key()]["up"] = entry.value("enabled", false) && state.wifi.value("wifi", false);
        }
    }
    return answer(ok(state.wifi));
}

RpcResult getSysTime(SimState& state, const SimCall&)
{
    return answer(ok(deviceTimeInfo(state)));
}

RpcResult setSysTime(SimState& state, const SimCall& call)
{
    const QString text = requireText(call.params, "dateTime").trimmed();
    bool isNumber = false;
    // The text may hold milliseconds since the epoch or a wall-clock time. "1704067200000"
    // converts as a number, while "2024-01-01 08:00:00" does not and goes on to the date parser.
    const qint64 ms = text.toLongLong(&isNumber);
    std::int64_t target = 0;
    if (isNumber) {
        target = ms;
    } else {
        const QTimeZone zone(state.timezone.toUtf8());
        QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!parsed.isValid()) {
            return refuse(QStringLiteral("400"), QStringLiteral("invalid dateTime: ") + text);
        }
        // The parsed value has no zone of its own, so its digits are read as device local time. In
        // Asia/Shanghai "2024-01-01 08:00:00" becomes 1704067200000, which is midnight UTC.
        parsed.setTimeZone(zone.isValid() ? zone : QTimeZone::utc());
        target = parsed.toMSecsSinceEpoch();
    }
    // Only the distance to the computer's clock is kept, so the device clock goes on running. A
    // target one minute ahead gives a drift of 60000, which deviceNowMs() adds to every later
    // reading.
    state.clockDriftMs = target - state.now();
    return answer(ok(Json {{"applied", true}, {"rtcSynced", 1}}));
}

RpcResult ntpTimeSync(SimState& state, const SimCall& call)
{
    const Json& params = requireObject(call.params);
    // A missing server and an explicit null mean the same: both remove the stored attribute below.
    const Json server = params.value("ntpServer", Json());
    if (!server.is_null() && !server.is_string()) {
        throw BadParams("ntpServer must be text or null");
    }
    if (server.is_string()) {
        state.shared["ntpServer"] = server;
    } else {
        state.shared.erase("ntpServer");
    }
    // No time server is contacted. The sync consists of dropping the drift, after which the device
    // shows the computer's time.
    state.clockDriftMs = 0;
    return answer(ok(Json {{"synced", true}}));
}

RpcResult getAvailableTimezones(SimState&, const SimCall&)
{
    return answer(deviceFixture(QStringLiteral("get_available_timezones.json")));
}

RpcResult setTimeZone(SimState& state, const SimCall& call)
{
    const QString zone = requireText(call.params, "timezone");
    const Json available = deviceFixture(QStringLiteral("get_available_timezones.json"))["data"]["timezones"];
    // The name must equal a list entry exactly, including upper and lower case. A refusal happens
    // before either copy of the zone is changed.
    if (std::find(available.begin(), available.end(), Json(str(zone))) == available.end()) {
        return refuse(QStringLiteral("400"), QStringLiteral("unknown time zone: ") + zone);
    }
    state.timezone = zone;
    // The schedule status carries its own copy of the zone, so both have to change together.
    state.scheduleStatus["timezone"] = str(zone);
    // The device time is worked out after the change: the timestamp is unaffected by it, but the
    // local text and the offset follow the new zone.
    return answer(ok(Json {{"timezone", str(zone)}, {"deviceTime", deviceTimeInfo(state)}}));
}

} // namespace

// Binds the handlers to the method names used in calls. The strings are what a client sends, so
// renaming a C++ function does not affect them.
void addNetworkMethods(SimMethodTable& table)
{
    table.method("getNetConfig", getNetConfig);
    table.method("setNetConfig", setNetConfig);
    table.method("getWifi", getWifi);
    table.method("setWifi", setWifi);
    table.method("getSysTime", getSysTime);
    table.method("setSysTime", setSysTime);
    table.method("ntpTimeSync", ntpTimeSync);
    table.method("getAvailableTimezones", getAvailableTimezones);
    table.method("setTimeZone", setTimeZone);
}

} // namespace devicesim
