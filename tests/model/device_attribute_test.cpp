/*
 * Checks how device attributes are read, merged, copied, compared and written. A device reply has
 * two halves: WyDeviceAttribute reads the shared one, DeviceClientAttributes the client one, and
 * DeviceAttributes joins them by laying certain client values over the shared record. Device reads
 * a cached row whose attributes column holds such a shared record. Bad input in a reply or a row
 * column fails the whole read with the path of the key, but unreadable cached attributes cost just
 * that column and leave a log entry. The log history is shared, so the test that counts entries
 * clears it first.
 */
#include "model/device.h"
#include "model/device_attributes.h"
#include "model/device_client_attributes.h"
#include "model/wy_device_attribute.h"

#include "core/log.h"
#include "support/test_data.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

// The complete JSON of a default record. ntpServer and thermostat are missing on purpose, since
// they are left out while unset, whereas cameraFactoryCalibrations starts as an empty list and so
// is written.
const char* kAllDefaults = R"({"model": "", "wyID": "", "deviceName": "", "ccid": "", "indicatorLight": true,
    "current_fw_title": "", "current_fw_version": "", "captureNum": 3, "irAutoMax": 5000, "irAutoMin": 200,
    "irAuto": true, "ae": true, "irAutoMute": true, "reportEnvStatusInterval": 900, "sigmaXDirection": false,
    "sigmaYDirection": false, "stableSample": false, "uploadTailorData": false, "observeDisp": true,
    "observeDispInterval": 0, "wyBrightnessThr": 225, "showCameraId": true, "showROI": false, "showTs": true,
    "batteryCharge": true, "batteryLoadCutoff": false, "wyDeviceStatus": "2", "wyMaxSampleFreq": 1.0,
    "wyMCUFirmwareV": "0.0.0", "signalQuality": "", "sim": "", "filter": {"type": "none", "args": {"minor": 6, "major": 10}},
    "wyReportSelfAdaptiveInterval": 60, "rotationWaitTime": 10, "cruisePointMeasureTime": 10, "pwm": 2000,
    "cameraFactoryCalibrations": [], "motorVelocity": 5})";

TEST(WyDeviceAttributeTest, EmptyObjectReadsEveryDefaultAndWrites38Keys)
{
    const WyDeviceAttribute a = WyDeviceAttribute::fromJson(J("{}"));
    EXPECT_EQ(a, WyDeviceAttribute());
    EXPECT_EQ(a.wyDeviceStatus, WyDeviceStatus::idle);
    EXPECT_FALSE(a.ntpServer.has_value());
    EXPECT_FALSE(a.thermostat.has_value());
    ASSERT_TRUE(a.cameraFactoryCalibrations.has_value());
    EXPECT_TRUE(a.cameraFactoryCalibrations->isEmpty());
    const Json written = a.toJson();
    // Of the record's 40 keys, the two unset ones, ntpServer and thermostat, are not written.
    EXPECT_EQ(written.size(), 38u);
    EXPECT_JSON_TEXT(written, kAllDefaults);
    // null reads like a missing key
    EXPECT_EQ(WyDeviceAttribute::fromJson(J(R"({"indicatorLight": null, "filter": null, "model": null})")),
        WyDeviceAttribute());
}

TEST(WyDeviceAttributeTest, DeviceReplyRoundTripsWithKeyOrderAndValueTypes)
{
    // The sample sets both optional fields and a filter other than the default, so the write-back
    // also covers what a default record leaves out.
    const Json shared = testsupport::readTestJson("device/get_attribute.json")["data"]["shared"];
    const WyDeviceAttribute a = WyDeviceAttribute::fromJson(shared);
    EXPECT_EQ(a.filter, (Filter {QStringLiteral("mean"), Args {4, 12}}));
    EXPECT_EQ(a.thermostat, (Thermostat {true, 5.0, 1.5}));
    EXPECT_EQ(a.wyDeviceStatus, WyDeviceStatus::measuring);
    EXPECT_SAME_JSON(a.toJson(), shared);
    EXPECT_EQ(WyDeviceAttribute::fromJson(a.toJson()), a);
}

TEST(WyDeviceAttributeTest, TypeRules)
{
    // Each row looks at one field through its own check, which lets fields of different types
    // share one table.
    struct Case {
        const char* json;
        std::function<bool(const WyDeviceAttribute&)> check;
    };
    // Integers are cut toward zero, so -3.9 gives -3 and not -4. The status matches exact code
    // strings: "1" is measuring, but the number 1, " 1", "5" and an object all fall back to idle
    // without failing the read. A type missing from a filter takes its default.
    const Case cases[] = {
        {R"({"captureNum": 3.7})", [](auto& a) { return a.captureNum == 3; }},
        {R"({"irAutoMax": -3.9})", [](auto& a) { return a.irAutoMax == -3; }},
        {R"({"wyDeviceStatus": "1"})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::measuring; }},
        {R"({"wyDeviceStatus": "4"})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::accuracyCalibration; }},
        {R"({"wyDeviceStatus": 1})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::idle; }},
        {R"({"wyDeviceStatus": "5"})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::idle; }},
        {R"({"wyDeviceStatus": " 1"})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::idle; }},
        {R"({"wyDeviceStatus": {"a": 1}})", [](auto& a) { return a.wyDeviceStatus == WyDeviceStatus::idle; }},
        {R"({"filter": {"args": {}}})", [](auto& a) { return a.filter == Filter(); }},
        {R"({"filter": {"type": "mean", "args": {"minor": 2.9}}})",
            [](auto& a) {
                // Defaults apply inside args key by key: minor 2.9 is cut to 2 and the missing
                // major stays 10.
                return a.filter == Filter {QStringLiteral("mean"), Args {2, 10}};
            }},
        {R"({"thermostat": {}})", [](auto& a) { return a.thermostat == Thermostat(); }},
        {R"({"cameraFactoryCalibrations": null})",
            [](auto& a) { return a.cameraFactoryCalibrations && a.cameraFactoryCalibrations->isEmpty(); }},
        {R"({"wyMaxSampleFreq": 2})", [](auto& a) { return a.wyMaxSampleFreq == 2.0; }},
        {R"({"unknownKey": [1, 2]})", [](auto& a) { return a == WyDeviceAttribute(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(c.check(WyDeviceAttribute::fromJson(J(c.json))));
    }
    // A present but empty thermostat makes a record that is switched off, and its two unset
    // temperatures are left out of the JSON.
    EXPECT_JSON_TEXT(
        WyDeviceAttribute::fromJson(J(R"({"thermostat": {}})")).thermostat->toJson(), R"({"enabled": false})");
    EXPECT_JSON_TEXT(WyDeviceAttribute::fromJson(J(R"({"wyMaxSampleFreq": 2})")).toJson()["wyMaxSampleFreq"], "2.0");
    // The status goes out as its code in a JSON string; a number 3 would not compare equal.
    EXPECT_EQ(
        WyDeviceAttribute().copyWith({.wyDeviceStatus = WyDeviceStatus::testing}).toJson()["wyDeviceStatus"], "3");
}

TEST(WyDeviceAttributeTest, WrongTypesFailTheWholeReadWithTheInnermostKey)
{
    // The path leads to the deepest key that could not be read. A filter that is present must have
    // args, so {} fails although a missing filter is fine. A calibration must be complete down to
    // roi.height, and 1e30 is beyond the range of pwm.
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"captureNum": "3"})", "WyDeviceAttribute.captureNum"},
        {R"({"indicatorLight": "true"})", "WyDeviceAttribute.indicatorLight"},
        {R"({"model": 4})", "WyDeviceAttribute.model"},
        {R"({"wyMaxSampleFreq": "1.0"})", "WyDeviceAttribute.wyMaxSampleFreq"},
        {R"({"filter": {}})", "WyDeviceAttribute.filter.args"},
        {R"({"filter": {"args": null}})", "WyDeviceAttribute.filter.args"},
        {R"({"filter": [1]})", "WyDeviceAttribute.filter"},
        {R"({"filter": {"type": "mean", "args": {"major": "10"}}})", "WyDeviceAttribute.filter.args.major"},
        {R"({"cameraFactoryCalibrations": [1]})", "WyDeviceAttribute.cameraFactoryCalibrations[0]"},
        {R"({"cameraFactoryCalibrations": {}})", "WyDeviceAttribute.cameraFactoryCalibrations"},
        {R"({"cameraFactoryCalibrations": [{"cameraId": 0, "isCalibrated": true, "ts": 1, "targetModel": "K",
            "actualMeasureDistance": 1, "roi": {"x": 1, "y": 1, "width": 1}}]})",
            "WyDeviceAttribute.cameraFactoryCalibrations[0].roi.height"},
        {R"({"ntpServer": 1})", "WyDeviceAttribute.ntpServer"},
        {R"({"thermostat": {"enabled": 1}})", "WyDeviceAttribute.thermostat.enabled"},
        {R"({"thermostat": {"targetTemp": "5"}})", "WyDeviceAttribute.thermostat.targetTemp"},
        {R"({"pwm": 1e30})", "WyDeviceAttribute.pwm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectReadError([&] { WyDeviceAttribute::fromJson(J(c.json)); }, c.path);
    }
}

TEST(WyDeviceAttributeTest, CopyWithKeepsOrClearsByField)
{
    // Model, ntpServer and thermostat are given values first, so that keeping and clearing can be
    // told apart.
    WyDeviceAttribute a;
    a.model = QStringLiteral("M3");
    a.ntpServer = QStringLiteral("ntp.example.org");
    a.thermostat = Thermostat {true, 5.0, std::nullopt};

    // For a field that cannot be null, an empty optional means keep. Nullable fields need three
    // states: not named keeps the value, explicitNull clears it, and a value replaces it.
    EXPECT_EQ(a.copyWith({.model = std::nullopt}).model, QStringLiteral("M3"));
    EXPECT_EQ(a.copyWith({}).ntpServer, QStringLiteral("ntp.example.org"));
    EXPECT_FALSE(a.copyWith({.ntpServer = explicitNull}).ntpServer.has_value());
    // For a nullable field an empty optional of its own type clears too, so a caller can hand on
    // an optional it already holds.
    EXPECT_FALSE(a.copyWith({.ntpServer = std::optional<QString>()}).ntpServer.has_value());
    EXPECT_EQ(
        a.copyWith({.ntpServer = QStringLiteral("time.example.org")}).ntpServer, QStringLiteral("time.example.org"));
    EXPECT_FALSE(a.copyWith({.thermostat = explicitNull}).thermostat.has_value());

    // Cleared differs from default here: a default list is written as [], while a cleared one
    // drops its key from the JSON.
    const WyDeviceAttribute cleared = a.copyWith({.cameraFactoryCalibrations = explicitNull});
    EXPECT_FALSE(cleared.cameraFactoryCalibrations.has_value());
    const Json written = cleared.toJson();
    EXPECT_FALSE(written.contains("cameraFactoryCalibrations"));
    EXPECT_EQ(written["ntpServer"], "ntp.example.org");

    // Designated initialisers have to follow the order in which the fields are declared, so showTs
    // stands before motorVelocity.
    const WyDeviceAttribute changed = a.copyWith({.showTs = false, .motorVelocity = 9});
    EXPECT_FALSE(changed.showTs);
    EXPECT_EQ(changed.motorVelocity, 9);
    EXPECT_EQ(changed.model, QStringLiteral("M3"));
}

TEST(WyDeviceAttributeTest, CalibrationsCompareByIdentity)
{
    // In the sample the calibrations are taken from the client half, so they are moved into a
    // shared object for WyDeviceAttribute to read.
    const Json withCalibrations = testsupport::readTestJson("device/get_attribute.json")["data"]["client"];
    Json shared = J("{}");
    shared["cameraFactoryCalibrations"] = withCalibrations["cameraFactoryCalibrations"];

    // Without calibrations, two separate reads of the same text compare equal.
    EXPECT_EQ(
        WyDeviceAttribute::fromJson(J(R"({"model": "M3"})")), WyDeviceAttribute::fromJson(J(R"({"model": "M3"})")));
    const WyDeviceAttribute first = WyDeviceAttribute::fromJson(shared);
    const WyDeviceAttribute second = WyDeviceAttribute::fromJson(shared);
    // Each read creates new calibration objects and these compare by identity, so the same JSON
    // read twice gives unequal records. Code that looks for changes with this comparison will see
    // a fresh read as a change.
    EXPECT_NE(first, second);
    // a copy shares the calibration objects
    EXPECT_EQ(
        first.copyWith({.model = QStringLiteral("M4R")}).cameraFactoryCalibrations, first.cameraFactoryCalibrations);
    // Equality holds because the copy points to the same calibration objects, not because their
    // contents match.
    EXPECT_EQ(first, first.copyWith({}));
}

TEST(WyDeviceAttributeTest, TextFormListsEveryFieldByName)
{
    WyDeviceAttribute a;
    a.ntpServer = QStringLiteral("ntp.example.org");
    const QString text = a.toString();
    // Names in the text are those of the fields, not the JSON keys: currentFwTitle, where the wire
    // has current_fw_title. An empty string prints as nothing after the colon.
    EXPECT_TRUE(text.startsWith(QStringLiteral("WyDeviceAttribute(model: , wyID: , deviceName: , ccid: , "
                                               "indicatorLight: true, currentFwTitle: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("wyDeviceStatus: WyDeviceStatus.idle, wyMaxSampleFreq: 1.0, ")));
    EXPECT_TRUE(text.contains(QStringLiteral("filter: Filter(type: none, args: Args(minor: 6, major: 10))")));
    // The last part shows how an empty list, a set optional and an unset one are printed.
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "cameraFactoryCalibrations: [], ntpServer: ntp.example.org, thermostat: null, motorVelocity: 5)")));
}

TEST(DeviceAttributesTest, DeviceReplyMergesTheClientHalf)
{
    const Json data = testsupport::readTestJson("device/get_attribute.json")["data"];
    const DeviceAttributes a = DeviceAttributes::fromJson(data);
    EXPECT_EQ(a.shared.wyID, QStringLiteral("WY2403150012"));
    EXPECT_EQ(a.shared.deviceName, QStringLiteral("Bridge North 01"));
    EXPECT_EQ(a.shared.currentFwVersion, QStringLiteral("2.3.14"));
    EXPECT_EQ(a.shared.signalQuality, QStringLiteral("23"));
    ASSERT_TRUE(a.shared.cameraFactoryCalibrations.has_value());
    ASSERT_EQ(a.shared.cameraFactoryCalibrations->size(), 2);
    // Since calibrations compare by identity, this holds only if the merge hands over the objects
    // already read for the client half instead of reading the list again.
    EXPECT_EQ(a.shared.cameraFactoryCalibrations, a.client.cameraFactoryCalibrations) << "the same objects";
    EXPECT_EQ(a.shared.irAutoMax, 6000) << "settings come from the shared half";
    EXPECT_EQ(a.shared.ntpServer, QStringLiteral("ntp.example.org"));
    ASSERT_TRUE(a.client.isp.has_value());
    EXPECT_EQ(a.client.isp->at(1), (DeviceClientIsp {1, 15000, 2048}));
    // the client half writes back unchanged
    EXPECT_SAME_JSON(a.client.toJson(), data["client"]);
}

TEST(DeviceAttributesTest, MergeRules)
{
    // deviceId is all the client half needs, and it becomes the wyID of the merged record. The
    // expected value is a default record with that one change.
    const DeviceAttributes bare = DeviceAttributes::fromJson(J(R"({"client": {"deviceId": "A"}, "shared": {}})"));
    EXPECT_EQ(bare.shared, WyDeviceAttribute().copyWith({.wyID = QStringLiteral("A")}));

    // The client half here names just its id, yet its model, deviceName and firmware title default
    // to empty strings, and these replace M3, N and fw. Its sim and signalQuality default to null,
    // which replaces nothing, so S and 9 remain.
    const DeviceAttributes keep
        = DeviceAttributes::fromJson(J(R"({"client": {"deviceId": "A"}, "shared": {"model": "M3", "sim": "S",
            "deviceName": "N", "current_fw_title": "fw", "signalQuality": "9"}})"));
    EXPECT_EQ(keep.shared.model, QString()) << "the client's default wins";
    EXPECT_EQ(keep.shared.deviceName, QString());
    EXPECT_EQ(keep.shared.currentFwTitle, QString());
    EXPECT_EQ(keep.shared.sim, QStringLiteral("S")) << "the client has none";
    EXPECT_EQ(keep.shared.signalQuality, QStringLiteral("9"));

    const Json data = testsupport::readTestJson("device/get_attribute.json")["data"];
    // The calibrations follow the same rule: an empty list is a value and wins over the two shared
    // entries, while a missing list is null and lets them through.
    Json swapped = J(R"({"client": {"deviceId": "A", "cameraFactoryCalibrations": []}, "shared": {}})");
    swapped["shared"]["cameraFactoryCalibrations"] = data["client"]["cameraFactoryCalibrations"];
    EXPECT_TRUE(DeviceAttributes::fromJson(swapped).shared.cameraFactoryCalibrations->isEmpty())
        << "an empty client list wins";
    // Removing the key turns the empty list into a missing one; everything else stays the same
    // between the two reads.
    swapped["client"].erase("cameraFactoryCalibrations");
    EXPECT_EQ(DeviceAttributes::fromJson(swapped).shared.cameraFactoryCalibrations->size(), 2);

    // The status is not merged. The client's "1" stays as text in its own half, and the shared
    // half keeps its default of idle.
    const DeviceAttributes status
        = DeviceAttributes::fromJson(J(R"({"client": {"deviceId": "A", "wyDeviceStatus": "1"}, "shared": {}})"));
    EXPECT_EQ(status.shared.wyDeviceStatus, WyDeviceStatus::idle);
    EXPECT_EQ(status.client.wyDeviceStatus, QStringLiteral("1"));
}

TEST(DeviceAttributesTest, ReadFailures)
{
    // deviceId must be present and a string, and shared must be present and an object, even if
    // empty. A number for rssi is refused, and each isp entry needs its cameraId. Failures in
    // either half carry that half's name in the path.
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({"client": {}, "shared": {}})", "DeviceAttributes.client.deviceId"},
        {R"({"client": {"deviceId": 7}, "shared": {}})", "DeviceAttributes.client.deviceId"},
        {R"({"client": {"deviceId": "A"}})", "DeviceAttributes.shared"},
        {R"({"client": {"deviceId": "A"}, "shared": []})", "DeviceAttributes.shared"},
        {R"({"client": {"deviceId": "A", "isp": [{}]}, "shared": {}})", "DeviceAttributes.client.isp[0].cameraId"},
        {R"({"client": {"deviceId": "A", "rssi": -71}, "shared": {}})", "DeviceAttributes.client.rssi"},
        {R"({"client": {"deviceId": "A"}, "shared": {"showTs": 1}})", "DeviceAttributes.shared.showTs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expectReadError([&] { DeviceAttributes::fromJson(J(c.json)); }, c.path);
    }
}

TEST(DeviceClientAttributesTest, DefaultsAndNullsAreWritten)
{
    // Just cameraId is required, with 1.8 cut to 1; the other two values are the defaults 20000
    // and 1024.
    EXPECT_EQ(DeviceClientIsp::fromJson(J(R"({"cameraId": 1.8})")), (DeviceClientIsp {1, 20000, 1024}));
    expectReadError([] { DeviceClientIsp::fromJson(J("{}")); }, "DeviceClientIsp.cameraId");
    // Unlike the shared record, which leaves unset keys out, the client record writes them as
    // null. Both status fields default to the text "2".
    EXPECT_JSON_TEXT(DeviceClientAttributes::fromJson(J(R"({"deviceId": "A"})")).toJson(),
        R"({"deviceId": "A", "deviceName": "", "model": "", "wyDeviceStatus": "2", "deviceStatus": "2",
                         "cameraFactoryCalibrations": null, "current_fw_title": "", "current_fw_version": "",
                         "rssi": null, "signalQuality": null, "sim": null, "isp": null})");
}

// Builds a row that Device can read, with id, name and two times filled in. The given values are
// added or put in place of these, so a test names just the columns it is about.
QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap m {{QStringLiteral("device_id"), QStringLiteral("WY1")},
        {QStringLiteral("name"), QStringLiteral("Bridge")}, {QStringLiteral("last_seen_time"), qint64(1710489600000)},
        {QStringLiteral("create_time"), qint64(1710000000000)}};
    for (const auto& [k, v] : values) {
        // insert replaces the value of an existing key, which is how the failure table below
        // spoils one of the four basic columns.
        m.insert(QString::fromLatin1(k), v);
    }
    return m;
}

TEST(DeviceTest, ReadsARow)
{
    // The attributes column holds JSON text, which is parsed into a WyDeviceAttribute. The port
    // comes as an int and the times as 64-bit integers, and both kinds are accepted.
    const Device d = Device::fromMap(row({{"entity_uuid", QStringLiteral("7c1e-...")}, {"pin_time", QVariant()},
        {"ip_address", QStringLiteral("127.0.0.1")}, {"port", 9999},
        {"attributes", QStringLiteral(R"({"model": "M3", "wyMaxSampleFreq": 2})")},
        {"attributes_update_time", qint64(1710489600001)}}));
    EXPECT_EQ(d.deviceId, QStringLiteral("WY1"));
    EXPECT_EQ(d.port, 9999);
    EXPECT_FALSE(d.pinTime.has_value());
    ASSERT_TRUE(d.attributes.has_value());
    EXPECT_EQ(d.attributes->model, QStringLiteral("M3"));
    EXPECT_EQ(d.attributesUpdateTime, 1710489600001);
    EXPECT_TRUE(d.toString().startsWith(QStringLiteral("Device{deviceId: WY1, name: Bridge, entityUuid: 7c1e-..., ")));
    EXPECT_TRUE(d.toString().endsWith(QStringLiteral(", attributesUpdateTime: 1710489600001}")));
    EXPECT_TRUE(d.toString().contains(QStringLiteral("pinTime: null, ipAddress: 127.0.0.1, port: 9999, ")));

    // A null string and a null variant both mean no attributes. The text {} is different: it gives
    // a record full of defaults.
    EXPECT_FALSE(Device::fromMap(row({{"attributes", QString()}})).attributes.has_value());
    EXPECT_FALSE(Device::fromMap(row({{"attributes", QVariant()}})).attributes.has_value());
    EXPECT_EQ(Device::fromMap(row({{"attributes", QStringLiteral("{}")}})).attributes, WyDeviceAttribute());
    // The column may also hold a map that is already decoded, and it is read like the text form.
    const QVariantMap decoded {{QStringLiteral("model"), QStringLiteral("J3")}};
    EXPECT_EQ(Device::fromMap(row({{"attributes", decoded}})).attributes->model, QStringLiteral("J3"));
    EXPECT_FALSE(Device::fromMap(row({{"port", QVariant()}})).port.has_value());
}

TEST(DeviceTest, UnreadableCachedAttributesReadAsNoneAndAreLogged)
{
    // The three texts fail at different stages: the first is not JSON, the second is JSON but not
    // an object, and the third is an object with a wrongly typed field.
    for (const char* text : {"not json {", "[1, 2]", R"({"captureNum": "3"})"}) {
        SCOPED_TRACE(text);
        // The history outlives one round of the loop, so without clearing it the count of one
        // below would fail from the second text on.
        AppLog::clearLogs();
        const Device d = Device::fromMap(row({{"attributes", QString::fromLatin1(text)}}));
        EXPECT_EQ(d.deviceId, QStringLiteral("WY1")) << "the row is not lost";
        EXPECT_FALSE(d.attributes.has_value());
        const auto logs = AppLog::historyLogs();
        // Exactly one entry is expected, at error level and with the device id in its message, so
        // the log tells which row was affected.
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs.first().level, LogLevel::error);
        EXPECT_TRUE(logs.first().message.contains(QStringLiteral("WY1")));
    }
}

TEST(DeviceTest, ColumnTypeFailures)
{
    // Inside the table the initialisers call the function row, although the member has the same
    // name, because the member's name belongs to the struct's own scope.
    const struct {
        QVariantMap row;
        const char* path;
    } cases[] = {
        {row({{"last_seen_time", QVariant()}}), "Device.last_seen_time"},
        {row({{"create_time", 1.5}}), "Device.create_time"},
        {row({{"port", 9999.0}}), "Device.port"},
        {row({{"pin_time", QStringLiteral("1")}}), "Device.pin_time"},
        {row({{"device_id", 5}}), "Device.device_id"},
        {row({{"name", QVariant()}}), "Device.name"},
        {row({{"ip_address", 127}}), "Device.ip_address"},
        {row({{"port", QVariant::fromValue(quint64(18446744073709551615ull))}}), "Device.port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The path names the database column, such as last_seen_time. These failures end the whole
        // read, while bad attributes text still yields a device.
        expectReadError([&] { Device::fromMap(c.row); }, c.path);
    }
}

} // namespace
