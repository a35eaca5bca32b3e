/*
 * Carries a request to change an interface's network settings between JSON and its fields. Reading
 * does not check the address fields against the mode, and writing sends whichever of them are set.
 */
#include "model/set_net_config_params.h"

#include "core/json_read.h"
#include "model/net_config.h"
#include "model/record_json.h"
#include "model/record_text.h"

SetNetConfigParams SetNetConfigParams::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    SetNetConfigParams p;
    p.interfaceName = r.requireString("interface");
    p.mode = NetConfig::readMode(r);
    p.address = r.string("address");
    p.netmask = r.string("netmask");
    p.gateway = r.string("gateway");
    p.dns1 = r.string("dns1");
    p.dns2 = r.string("dns2");
    // An explicit false is kept; the default applies just to an empty optional.
    p.applyImmediately = r.boolean("applyImmediately").value_or(true);
    return p;
}

Json SetNetConfigParams::toJson() const
{
    Json j = Json::object();
    j["interface"] = recordjson::text(interfaceName);
    j["mode"] = recordjson::text(toWire(mode));
    // Leaves a key out instead of writing null, so a DHCP request without addresses has just three
    // keys: interface, mode and applyImmediately.
    auto put = [&](const char* key, const std::optional<QString>& value) {
        if (value) {
            j[key] = recordjson::text(*value);
        }
    };
    put("address", address);
    put("netmask", netmask);
    put("gateway", gateway);
    put("dns1", dns1);
    put("dns2", dns2);
    j["applyImmediately"] = applyImmediately;
    return j;
}

QString SetNetConfigParams::toString() const
{
    return RecordText("SetNetConfigParams")
        .add("interface", interfaceName)
        .add("mode", mode)
        .add("address", address)
        .add("netmask", netmask)
        .add("gateway", gateway)
        .add("dns1", dns1)
        .add("dns2", dns2)
        .add("applyImmediately", applyImmediately)
        .str();
}
