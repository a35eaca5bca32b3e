/*
 * Reads network and time replies into records, writes them back and compares the text of both
 * sides. Stored device replies cover the full shapes, while short inline documents cover the
 * edges: absent keys, nulls, wrong types and unlisted modes. A failed read goes through
 * expectReadError, which compares the dotted path carried by the exception, so the path also shows
 * how the records are nested. The tests change no shared state, so they can run in any order.
 */
#include "model/get_available_timezones_response.h"
#include "model/get_net_config_response.h"
#include "model/get_sys_time_response.h"
#include "model/set_net_config_params.h"
#include "model/set_net_config_response.h"
#include "model/set_sys_time_params.h"
#include "model/set_sys_time_response.h"
#include "model/set_time_zone_params.h"
#include "model/set_time_zone_response.h"
#include "model/set_wifi_params.h"
#include "model/wifi_info.h"

#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

TEST(NetworkRecordsTest, DeviceRepliesRoundTrip)
{
    // The whole reply must survive a read and a write, so a key that a record drops, adds or
    // reorders fails here even if no field check names it.
    const Json get = testsupport::readTestJson("device/get_net_config.json");
    const GetNetConfigResponse g = GetNetConfigResponse::fromJson(get);
    EXPECT_EQ(g.data.config.mode, NetConfigMode::staticMode);
    EXPECT_EQ(g.data.config.interfaceName, QStringLiteral("eth0"));
    EXPECT_FALSE(g.data.config.dns2.has_value());
    EXPECT_SAME_JSON(g.toJson(), get);

    const Json set = testsupport::readTestJson("device/set_net_config.json");
    const SetNetConfigResponse s = SetNetConfigResponse::fromJson(set);
    EXPECT_TRUE(s.data.dnsUpdated);
    EXPECT_EQ(s.data.warnings.size(), 1);
    EXPECT_SAME_JSON(s.toJson(), set);

    // Only the data object is taken, because WifiInfo reads that part and not the whole reply. It
    // is copied out, so it does not depend on the temporary document.
    const Json wifi = testsupport::readTestJson("device/get_wifi.json")["data"];
    const WifiInfo w = WifiInfo::fromJson(wifi);
    // ASSERT_TRUE ends the test when wlan1 has no value; the next two lines go through the
    // optional, which is undefined behaviour on an empty one.
    ASSERT_TRUE(w.status.wlan1.has_value());
    EXPECT_FALSE(w.status.wlan1->up);
    EXPECT_FALSE(w.status.wlan1->ipAddress.has_value());
    ASSERT_TRUE(w.config.wlan1.has_value());
    EXPECT_FALSE(w.config.wlan1->password.has_value());
    EXPECT_SAME_JSON(w.toJson(), wifi);
}

TEST(NetworkRecordsTest, NetConfigWritesNullsAndModeHasNoFallback)
{
    // Only interface and mode are given. The five addresses must come back as explicit nulls,
    // unlike in SetNetConfigParams, which leaves them out.
    const NetConfig c = NetConfig::fromJson(J(R"({"interface": "eth0", "mode": "dhcp"})"));
    EXPECT_JSON_TEXT(c.toJson(), R"({"interface": "eth0", "mode": "dhcp", "address": null, "netmask": null,
        "gateway": null, "dns1": null, "dns2": null})");

    // Modes match exactly: other case, an unlisted word, null and a number all fail at the same
    // path instead of turning into a default mode.
    for (const char* mode : {R"("DHCP")", R"("manual")", "null", "2"}) {
        SCOPED_TRACE(mode);
        // The text entries carry their own JSON quotes, so "DHCP" goes in as a string while null
        // and 2 go in bare.
        const std::string json = std::string(R"({"interface": "eth0", "mode": )") + mode + "}";
        expectReadError(
            [&] { NetConfig::fromJson(Json::parse(json)); }, "NetConfig.mode", R"(supported values: "dhcp", "static")");
    }
    // An absent key is reported as missing, whereas the null in the loop above gets the list of
    // supported values.
    expectReadError([] { NetConfig::fromJson(J(R"({"interface": "eth0"})")); }, "NetConfig.mode", "missing");
    expectReadError(
        [] { NetConfig::fromJson(J(R"({"interface": "eth0", "mode": "manual"})")); }, "NetConfig.mode", "manual");
    // the mode fails the whole reply
    expectReadError(
        [] {
            // Without a reason argument only the path is compared. Its prefix shows that data and
            // config each add their key in front of mode.
            GetNetConfigResponse::fromJson(
                J(R"({"code": "200", "msg": "ok", "data": {"config": {"interface": "eth0", "mode": "DHCP"}}})"));
        },
        "GetNetConfigResponse.data.config.mode");
}

TEST(NetworkRecordsTest, SetNetConfigParamsOmitAbsentAddresses)
{
    // The parentheses around the record keep the macro from splitting its argument at the comma
    // inside the braces. applyImmediately is not given, yet it is written with its default, true.
    EXPECT_JSON_TEXT((SetNetConfigParams {QStringLiteral("eth0"), NetConfigMode::dhcp}).toJson(),
        R"({"interface": "eth0", "mode": "dhcp", "applyImmediately": true})");
    // The members are positional: std::nullopt stands for dns1, so the expected text goes from
    // gateway straight to dns2.
    SetNetConfigParams fixed {QStringLiteral("eth0"), NetConfigMode::staticMode, QStringLiteral("192.0.2.5"),
        QStringLiteral("255.255.255.0"), QStringLiteral("192.0.2.1"), std::nullopt, QStringLiteral("192.0.2.54")};
    EXPECT_JSON_TEXT(fixed.toJson(), R"({"interface": "eth0", "mode": "static", "address": "192.0.2.5",
        "netmask": "255.255.255.0", "gateway": "192.0.2.1", "dns2": "192.0.2.54", "applyImmediately": true})");
    // Reading the written form back shows that the missing dns1 key is taken as no value and is
    // not a failure.
    EXPECT_EQ(SetNetConfigParams::fromJson(fixed.toJson()), fixed);
}

TEST(NetworkRecordsTest, ReadFailures)
{
    // Each row pairs a read with the path it must fail at. std::function lets lambdas, which each
    // have their own type, share one array.
    const struct {
        std::function<void()> read;
        const char* path;
    } cases[] = {
        {[] {
             // Of the required flags only persisted is left out, so the path must end in that key.
             SetNetConfigData::fromJson(J(R"({"config": {"interface": "eth0", "mode": "dhcp"}, "applied": true,
                 "routeUpdated": true, "dnsUpdated": true})"));
         },
            "SetNetConfigData.persisted"},
        {[] {
             WifiInfo::fromJson(J(R"({"wifi": true, "status": {"wlan0": {"present": true, "up": false}},
                "config": {}})"));
         },
            "WifiInfo.status.wlan0.defaultRoute"},
        {[] { WifiInfo::fromJson(J(R"({"wifi": true, "status": {"wlan0": 1}, "config": {}})")); },
            "WifiInfo.status.wlan0"},
        {[] { WifiInfo::fromJson(J(R"({"wifi": "on", "status": {}, "config": {}})")); }, "WifiInfo.wifi"},
        {[] { WifiInfo::fromJson(J(R"({"wifi": true, "config": {}})")); }, "WifiInfo.status"},
        {[] { WifiInfo::fromJson(J(R"({"wifi": true, "status": {}, "config": {"wlan0": {"ssid": 5}}})")); },
            "WifiInfo.config.wlan0.ssid"},
        {[] { GetNetConfigResponse::fromJson(J(R"({"code": 200, "msg": "ok", "data": {}})")); },
            "GetNetConfigResponse.code"},
        {[] {
             // List elements are named by zero-based index: in ["a", 1] the number is the second
             // element, hence warnings[1].
             SetNetConfigData::fromJson(J(R"({"config": {"interface": "eth0", "mode": "dhcp"}, "persisted": true,
                 "applied": true, "routeUpdated": true, "dnsUpdated": true, "warnings": ["a", 1]})"));
         },
            "SetNetConfigData.warnings[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        expectReadError(c.read, c.path);
    }
    // Empty status and config objects are valid. The writers then differ: status lists both
    // interfaces as null, config stays an empty object.
    const WifiInfo empty = WifiInfo::fromJson(J(R"({"wifi": false, "status": {}, "config": {}})"));
    EXPECT_FALSE(empty.status.wlan0 || empty.status.wlan1);
    EXPECT_JSON_TEXT(empty.toJson(), R"({"wifi": false, "status": {"wlan0": null, "wlan1": null}, "config": {}})");
}

TEST(NetworkRecordsTest, WifiWritersLeaveOutWhatIsNotSet)
{
    // Unset and false stay distinct: false is written, while an unset member leaves no key, down
    // to {} for a default record.
    EXPECT_JSON_TEXT((SetWifiParams {false, std::nullopt}).toJson(), R"({"wifi": false})");
    EXPECT_JSON_TEXT(SetWifiParams().toJson(), "{}");
    // The two leading empty members leave no keys, so a change of password alone sends nothing
    // else.
    const WifiConfig pass {std::nullopt, std::nullopt, QStringLiteral("n3w-pass")};
    EXPECT_JSON_TEXT(pass.toJson(), R"({"password": "n3w-pass"})");
    EXPECT_JSON_TEXT((SetWifiParams {std::nullopt, SetWifiConfig {std::nullopt, pass}}).toJson(),
        R"({"config": {"wlan1": {"password": "n3w-pass"}}})");
}

TEST(NetworkRecordsTest, NoPassPhraseInAnyTextForm)
{
    // The text form prints *** for a password that is set and null for one that is not, so a
    // reader can still tell the two apart. toJson keeps the real value, as the round trip above
    // needs.
    const WifiInfo w = WifiInfo::fromJson(testsupport::readTestJson("device/get_wifi.json")["data"]);
    const QString text = w.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("site-pass-2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ssid: site-office, password: ***)")));
    EXPECT_TRUE(text.contains(QStringLiteral("ssid: WY2403150012, password: null)")));
    // The mask must also hold when the configuration sits inside another record.
    const SetWifiParams params {true, w.config};
    EXPECT_FALSE(params.toString().contains(QStringLiteral("site-pass-2024")));
    EXPECT_EQ(WifiStatusByInterface().toString(), QStringLiteral("WifiStatusByInterface(wlan0: null, wlan1: null)"));
    EXPECT_EQ(toString(NetConfigMode::dhcp), QStringLiteral("NetConfigMode.dhcp"));
}

TEST(TimeRecordsTest, DeviceRepliesRoundTrip)
{
    const Json get = testsupport::readTestJson("device/get_sys_time.json");
    const GetSysTimeResponse g = GetSysTimeResponse::fromJson(get);
    // This value does not fit in 32 bits, so the field has to stay a 64-bit integer on the way in
    // and out.
    EXPECT_EQ(g.data.timestampMillis, 1741309503042);
    EXPECT_SAME_JSON(g.toJson(), get);

    const Json zone = testsupport::readTestJson("device/set_time_zone.json");
    const SetTimeZoneResponse z = SetTimeZoneResponse::fromJson(zone);
    EXPECT_FALSE(z.data.deviceTime.timezone.has_value());
    EXPECT_SAME_JSON(z.toJson(), zone);

    const Json zones = testsupport::readTestJson("device/get_available_timezones.json");
    // No single field is checked; the text comparison covers the zone list together with its
    // order.
    EXPECT_SAME_JSON(GetAvailableTimezonesResponse::fromJson(zones).toJson(), zones);

    const Json set = testsupport::readTestJson("device/set_sys_time.json");
    EXPECT_SAME_JSON(SetSysTimeResponse::fromJson(set).toJson(), set);
}

TEST(TimeRecordsTest, FieldRules)
{
    // A real timestampMillis is cut, not rounded: 1741309503042.9 gives 1741309503042. The absent
    // timezone does not fail the read.
    const DeviceTimeInfo t = DeviceTimeInfo::fromJson(J(R"({"dateTime": "2025-03-07T09:05:03", "timestamp": 1,
        "timestampMillis": 1741309503042.9, "timezoneOffsetSeconds": 0, "timezoneOffset": "+00:00"})"));
    EXPECT_EQ(t.timestampMillis, 1741309503042);
    EXPECT_FALSE(t.timezone.has_value());
    // The key itself is checked first, because operator[] on a non-const object adds a missing key
    // as null, and is_null alone would then pass for an absent timezone.
    EXPECT_TRUE(t.toJson().contains("timezone"));
    EXPECT_TRUE(t.toJson()["timezone"].is_null());

    // SetSysTimeResponse keeps data as plain JSON of differing shapes. The last entry shows that
    // the key order b, a and the real 2.0 survive.
    for (const char* data :
        {"", R"(, "data": null)", R"(, "data": 5)", R"(, "data": [1, "a"])", R"(, "data": {"b": 2.0, "a": 1})"}) {
        SCOPED_TRACE(data);
        // Each non-empty piece brings its own leading comma, so the empty one still gives a valid
        // document.
        const Json reply = Json::parse(std::string(R"({"code": "200", "msg": "ok")") + data + "}");
        const SetSysTimeResponse r = SetSysTimeResponse::fromJson(reply);
        Json expected = reply;
        // Absent data is the one case where output differs from input: it is written as null after
        // code and msg, so the expectation gets the same key at its end.
        if (!expected.contains("data")) {
            expected["data"] = nullptr;
        }
        EXPECT_SAME_JSON(r.toJson(), expected);
    }
    // An empty list is a valid answer, while a missing timezones key fails, as ReadFailures below
    // shows.
    EXPECT_TRUE(GetAvailableTimezonesData::fromJson(J(R"({"timezones": []})")).timezones.isEmpty());
    EXPECT_JSON_TEXT(SetTimeZoneParams {QStringLiteral("Asia/Shanghai")}.toJson(), R"({"timezone": "Asia/Shanghai"})");
    EXPECT_EQ(SetTimeZoneParams {QStringLiteral("Asia/Shanghai")}.toString(),
        QStringLiteral("SetTimeZoneParams(timezone: Asia/Shanghai)"));
    EXPECT_JSON_TEXT(SetSysTimeParams {QStringLiteral("1741309503042")}.toJson(), R"({"dateTime": "1741309503042"})");
}

TEST(TimeRecordsTest, ReadFailures)
{
    // A complete object. The cases parse a fresh copy and spoil one key, so the failure can be
    // traced to that key.
    const char* info = R"({"dateTime": "x", "timestamp": 1, "timestampMillis": 2, "timezoneOffsetSeconds": 0,
                           "timezoneOffset": "+00:00"})";
    Json noOffset = J(info);
    noOffset.erase("timezoneOffset");
    expectReadError([&] { DeviceTimeInfo::fromJson(noOffset); }, "DeviceTimeInfo.timezoneOffset");
    Json textMillis = J(info);
    // Numbers in quotes are not converted: "2" fails where 2 reads.
    textMillis["timestampMillis"] = "2";
    expectReadError([&] { DeviceTimeInfo::fromJson(textMillis); }, "DeviceTimeInfo.timestampMillis");
    expectReadError([] { GetAvailableTimezonesData::fromJson(J(R"({"timezones": ["UTC", 8]})")); },
        "GetAvailableTimezonesData.timezones[1]");
    expectReadError([] { GetAvailableTimezonesData::fromJson(J("{}")); }, "GetAvailableTimezonesData.timezones");
    // null is refused here, although SetSysTimeResponse accepts it for its own data.
    expectReadError([] { GetSysTimeResponse::fromJson(J(R"({"code": "200", "msg": "ok", "data": null})")); },
        "GetSysTimeResponse.data");
    expectReadError([] { SetSysTimeResponse::fromJson(J(R"({"msg": "ok"})")); }, "SetSysTimeResponse.code");
}

} // namespace
