/*
 * Reads one interface's network settings from JSON, writes them back and renders them as text.
 * Reading goes through one JsonObjectReader, whose path marks the place in error messages; the
 * mode is parsed by a separate static function that takes the reader, so another record's reader
 * can be passed to it as well.
 */
#include "model/net_config.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

NetConfigMode NetConfig::readMode(const JsonObjectReader& r)
{
    static const std::string kSupported = R"(supported values: "dhcp", "static")";
    const Json* v = r.find("mode");
    if (!v) {
        // The code relies on fail() not returning: `v` is dereferenced right below, and the
        // function ends in a fail() without a return value.
        r.fail("mode", "missing value; " + kSupported);
    }
    // The type test must precede get_ref, which throws the library's own type error on a
    // non-string; a number thus reaches the failure below, like an unknown text.
    if (v->is_string()) {
        if (auto mode = netConfigModeFromWire(QString::fromStdString(v->get_ref<const std::string&>()))) {
            return *mode;
        }
    }
    r.fail("mode", "unsupported value " + jsonread::textForm(*v).toStdString() + "; " + kSupported);
}

NetConfig NetConfig::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    NetConfig c;
    c.interfaceName = r.requireString("interface");
    c.mode = readMode(r);
    c.address = r.string("address");
    c.netmask = r.string("netmask");
    c.gateway = r.string("gateway");
    c.dns1 = r.string("dns1");
    c.dns2 = r.string("dns2");
    return c;
}

Json NetConfig::toJson() const
{
    using recordjson::optText;
    Json j = Json::object();
    j["interface"] = recordjson::text(interfaceName);
    j["mode"] = recordjson::text(toWire(mode));
    j["address"] = optText(address);
    j["netmask"] = optText(netmask);
    j["gateway"] = optText(gateway);
    j["dns1"] = optText(dns1);
    j["dns2"] = optText(dns2);
    return j;
}

QString NetConfig::toString() const
{
    return RecordText("NetConfig")
        .add("interface", interfaceName)
        .add("mode", mode)
        .add("address", address)
        .add("netmask", netmask)
        .add("gateway", gateway)
        .add("dns1", dns1)
        .add("dns2", dns2)
        .str();
}
