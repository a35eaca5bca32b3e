/*
 * Checks the JSON reading and writing of ids, assets, devices, relations, alarms, OTA package info
 * and pages, and the text form of records. Most tests start from a valid literal, read it and
 * compare what is written back, then change or remove one key and expect JsonReadError. The
 * records differ in what they need and in how they write absent values: an asset must have a
 * tenant and a device need not, and an alarm writes some absent values as null where an asset
 * leaves the key out. Dumped text is compared where key order matters, parsed JSON elsewhere.
 */
#include "platform/alarm.h"
#include "platform/asset.h"
#include "platform/device.h"
#include "platform/entity_relation.h"
#include "platform/ota_package_info.h"
#include "platform/page_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

Json J(const char* text)
{
    return Json::parse(text);
}

const char* const kProfile = R"({"id": "p-1", "entityType": "DEVICE_PROFILE"})";

// A device as it might be stored, with no firmwareId and no deviceData so that tests can add them,
// and with one unknown key that reading must tolerate. Each call parses anew, so a test may change
// its copy freely.
Json deviceJson()
{
    Json d = J(R"({
        "id": {"id": "d-1", "entityType": "DEVICE"}, "createdTime": 17, "additionalInfo": {"gateway": false},
        "tenantId": {"id": "t-1", "entityType": "TENANT"}, "customerId": {"id": "c-1", "entityType": "CUSTOMER"},
        "name": "WY-1", "type": "M4R", "label": "north", "deviceProfileId": {"id": "p-1", "entityType": "DEVICE_PROFILE"},
        "softwareId": {"id": "s-1", "entityType": "OTA_PACKAGE"}, "externalId": {"id": "x-1", "entityType": "DEVICE"},
        "unknownKey": 5})");
    return d;
}

// An alarm with the required keys and little more. The lower-case severity and the null
// propagateRelationTypes are there for the read test; the other tests add to or break their own
// copy.
Json alarmJson()
{
    return J(
        R"({"id": {"id": "a-1", "entityType": "ALARM"}, "type": "High", "originator": {"id": "d-1", "entityType": "DEVICE"},
                 "severity": "minor", "status": "ACTIVE_UNACK", "acknowledged": false, "cleared": false,
                 "propagateRelationTypes": null})");
}

} // namespace

TEST(EntityIdTest, ReadsTypesWithoutRegardToCaseAndWritesThemUpperCase)
{
    const EntityId id = EntityId::fromJson(J(R"({"id": "u-1", "entityType": "device"})"));
    EXPECT_EQ(id.entityType(), EntityType::DEVICE);
    // The class name is formed from the entity type: each part between underscores gets one
    // capital and "Id" is added. REPORT_TEMPLATE gives ReportTemplateId, and OAUTH2_CLIENT gives
    // Oauth2ClientId, not OAuth2ClientId.
    EXPECT_EQ(id.className(), QStringLiteral("DeviceId"));
    EXPECT_EQ(id.toString(), QStringLiteral("DeviceId {id: u-1}"));
    EXPECT_EQ(id.toJson(), J(R"({"id": "u-1", "entityType": "DEVICE"})"));
    EXPECT_EQ(EntityId::fromTypeAndUuid(EntityType::REPORT_TEMPLATE, QStringLiteral("r")).className(),
        QStringLiteral("ReportTemplateId"));
    EXPECT_EQ(EntityId::fromTypeAndUuid(EntityType::OAUTH2_CLIENT, QStringLiteral("o")).className(),
        QStringLiteral("Oauth2ClientId"));
    EXPECT_EQ(EntityId::fromJson(J(R"({"id": "n", "entityType": "notification_rule"})")).entityType(),
        EntityType::NOTIFICATION_RULE);
}

TEST(EntityIdTest, RefusesMalformedIdObjects)
{
    // A missing key and a null one are told apart: the first is reported as missing, the second as
    // not being a string.
    const struct {
        const char* json;
        const char* reason; // part of the error text
    } cases[] = {
        {R"({"id": "u"})", "Missing entityType or id!"},
        {R"({"entityType": "DEVICE"})", "Missing entityType or id!"},
        {R"({"id": "u", "entityType": null})", "expected string"},
        {R"({"id": "u", "entityType": "GADGET"})", "unknown EntityType"},
        {R"({"id": 7, "entityType": "DEVICE"})", "expected string"},
        {R"("u-1")", "expected object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The error text has to be inspected, so the exception is caught by hand. ADD_FAILURE
        // marks the case as failed when the read returns normally, and the loop still goes on to
        // the next row.
        try {
            EntityId::fromJson(J(c.json));
            ADD_FAILURE() << "read";
        } catch (const JsonReadError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.reason))) << e.what();
        }
    }
    // The object is a valid id in itself, but a typed id accepts only its own entity type.
    EXPECT_THROW(TenantId::fromJson(J(R"({"id": "u", "entityType": "CUSTOMER"})")), JsonReadError);
}

TEST(AssetTest, ReadsStrictlyAndWritesANewAssetWithItsOwnKeysOnly)
{
    Asset fresh;
    fresh.name = QStringLiteral("Bridge");
    fresh.type = QStringLiteral("MonitoringProject");
    fresh.label = QStringLiteral("Bridge N");
    // An asset not yet stored has no id, creation time or tenant, and none of these may appear as
    // null keys. Resetting the label removes its key in the same way.
    EXPECT_EQ(fresh.toJson(), J(R"({"name": "Bridge", "type": "MonitoringProject", "label": "Bridge N"})"));
    fresh.label.reset();
    EXPECT_EQ(dumpJson(fresh.toJson()), R"({"name":"Bridge","type":"MonitoringProject"})");

    Json stored = J(R"({"id": {"id": "a-1", "entityType": "ASSET"}, "createdTime": 5,
                        "tenantId": {"id": "t-1", "entityType": "TENANT"}, "name": "n", "type": "t"})");
    // The tenant is optional in memory, as the new asset above shows, yet required when an asset
    // is read.
    Json noTenant = stored;
    noTenant.erase("tenantId");
    EXPECT_THROW(Asset::fromJson(noTenant), JsonReadError) << "an asset without a tenant fails";
    const Asset asset = Asset::fromJson(stored);
    EXPECT_EQ(asset.id->id(), QStringLiteral("a-1"));
    // Writing a stored asset gives back the same JSON, with nothing added for fields that were
    // absent.
    EXPECT_EQ(asset.toJson(), stored);

    // Each row gives one key a value of the wrong kind. Null does not count as a missing name, and
    // text holding digits does not count as a number.
    const struct {
        const char* key;
        const char* value;
    } bad[] = {
        {"id", R"({"id": "x", "entityType": "DEVICE"})"}, // another entity type
        {"id", R"({"entityType": "ASSET"})"}, // no "id" key
        {"id", R"({"id": "x"})"}, // no "entityType"
        {"createdTime", "5.0"}, // a real is no integer
        {"createdTime", R"("5")"}, {"name", "null"}, {"label", "3"}, {"additionalInfo", "[]"},
        {"customerId", R"("c-1")"}, // a bare UUID text
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(std::string(b.key) + "=" + b.value);
        // A fresh copy for each row keeps the faults apart. Keys that the stored asset lacks, such
        // as label and customerId, are inserted by the assignment that follows.
        Json broken = stored;
        broken[b.key] = J(b.value);
        EXPECT_THROW(Asset::fromJson(broken), JsonReadError);
    }
    // The table above already requires a throw for this id, so only the reason is checked here. It
    // is compared whole and is narrower than the EntityId message, which names entityType as well.
    try {
        Json noId = stored;
        noId["id"] = J(R"({"entityType": "ASSET"})");
        Asset::fromJson(noId);
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.reason(), "Missing id!");
    }
}

TEST(DeviceTest, ReadDeviceGoesBackWithEveryKnownFieldAndANewFirmware)
{
    Device device = Device::fromJson(deviceJson());
    EXPECT_FALSE(device.tenantId->id().isEmpty());
    // The only change made to the device that was read; everything else in the written JSON must
    // come from the input or from defaults.
    device.firmwareId = OtaPackageId(QStringLiteral("f-9"));
    const Json written = device.toJson();
    Json expected = deviceJson();
    // Unknown keys are not carried through a read and a write.
    expected.erase("unknownKey");
    // Written in the writer's order: base keys, then the table's.
    Json ordered = Json::object();
    // Copies the keys one at a time because the comparison below is on text, where their order
    // counts.
    for (const char* key :
        {"id", "createdTime", "additionalInfo", "tenantId", "customerId", "name", "type", "label", "deviceProfileId"}) {
        ordered[key] = expected[key];
    }
    // The new firmwareId belongs before softwareId, not at the end where an appended key would
    // land.
    ordered["firmwareId"] = J(R"({"id": "f-9", "entityType": "OTA_PACKAGE"})");
    ordered["softwareId"] = expected["softwareId"];
    // The input had no deviceData, so the device writes its default, with both configurations of
    // type DEFAULT.
    ordered["deviceData"]
        = J(R"({"configuration": {"type": "DEFAULT"}, "transportConfiguration": {"type": "DEFAULT"}})");
    ordered["externalId"] = expected["externalId"];
    EXPECT_EQ(dumpJson(written), dumpJson(ordered));

    Json noTenant = deviceJson();
    noTenant.erase("tenantId");
    // A device without a tenant can be read, unlike an asset, but one without a profile cannot.
    EXPECT_FALSE(Device::fromJson(noTenant).tenantId.has_value());
    Json noProfile = deviceJson();
    noProfile.erase("deviceProfileId");
    EXPECT_THROW(Device::fromJson(noProfile), JsonReadError);
}

TEST(DeviceTest, TransportConfigurationKeepsItsObjectAndOwnTypeText)
{
    Json d = deviceJson();
    // The two halves are treated differently. The configuration is reduced to its type, so "x" is
    // lost and "default" is written as DEFAULT, while the transport configuration keeps its whole
    // object and its own spelling "mqtt", even though getType() gives MQTT.
    d["deviceData"] = J(R"({"configuration": {"type": "default", "x": 1},
                            "transportConfiguration": {"type": "mqtt", "x": 1}})");
    const Device device = Device::fromJson(d);
    EXPECT_EQ(device.deviceData.transportConfiguration.getType(), DeviceTransportType::MQTT);
    EXPECT_EQ(dumpJson(device.toJson()["deviceData"]),
        R"({"configuration":{"type":"DEFAULT"},"transportConfiguration":{"type":"mqtt","x":1}})");

    // Leaving out deviceData altogether is allowed, but once it is present both halves are needed,
    // each with a known type.
    const char* const bad[] = {
        R"({"configuration": {}, "transportConfiguration": {"type": "DEFAULT"}})",
        R"({"configuration": {"type": "DEFAULT"}, "transportConfiguration": {"type": "ZIGBEE"}})",
        R"({"configuration": {"type": "DEFAULT"}})",
        R"({"configuration": {"type": "CUSTOM"}, "transportConfiguration": {"type": "DEFAULT"}})",
    };
    for (const char* data : bad) {
        SCOPED_TRACE(data);
        d["deviceData"] = J(data);
        EXPECT_THROW(Device::fromJson(d), JsonReadError);
    }
    // The loop has shown that the first row throws; this looks at the reason. The row is assigned
    // again because the loop left the last one in d.
    try {
        d["deviceData"] = J(bad[0]);
        Device::fromJson(d);
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.reason(), "Missing type!");
    }
}

TEST(EntityRelationTest, AdditionalInfoReadsFromObjectOrJsonTextAndIsWrittenAsObject)
{
    // The lower-case "asset" and "common" check that reading ignores case for the entity type and
    // the type group.
    const Json base = J(R"({"from": {"id": "d-1", "entityType": "DEVICE"}, "to": {"id": "a-1", "entityType": "asset"},
                           "type": "Measures", "typeGroup": "common"})");
    // Additional info may be an object or text that holds JSON, which is parsed a second time.
    // Null in either form means no info. "[1, 2]" parses but is no object, so it fails just as
    // plain words and the number 5 do.
    const struct {
        const char* info;
        std::optional<const char*> read; // nullopt: the read fails
    } cases[] = {
        {R"({"channel": {"targetId": "T1"}})", R"({"channel":{"targetId":"T1"}})"},
        {R"("{\"channel\": 1}")", R"({"channel":1})"},
        {R"("null")", "null"},
        {"null", "null"},
        {R"("[1, 2]")", std::nullopt},
        {R"("not json")", std::nullopt},
        {"5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        Json json = base;
        json["additionalInfo"] = J(c.info);
        if (!c.read) {
            EXPECT_THROW(EntityRelation::fromJson(json), JsonReadError);
            continue;
        }
        const EntityRelation rel = EntityRelation::fromJson(json);
        EXPECT_EQ(rel.typeGroup, RelationTypeGroup::COMMON);
        EXPECT_EQ(rel.to.entityType(), EntityType::ASSET);
        // Absent info is compared as the word "null", so rows with and without info share one
        // check.
        EXPECT_EQ(rel.additionalInfo ? dumpJson(*rel.additionalInfo) : std::string("null"), *c.read);
        const Json written = rel.toJson();
        // Absent info leaves no key when written. Info that came as text goes out as an object:
        // "{\"channel\": 1}" becomes {"channel":1}.
        EXPECT_EQ(written.contains("additionalInfo"), rel.additionalInfo.has_value());
        if (rel.additionalInfo) {
            EXPECT_TRUE(written["additionalInfo"].is_object());
        }
    }
}

TEST(AlarmTest, ReadsEnumerationsWithoutCaseAndWritesAbsentValuesAsNull)
{
    const Alarm alarm = Alarm::fromJson(alarmJson());
    EXPECT_EQ(alarm.severity, AlarmSeverity::MINOR);
    // A null list is read as an empty one and is later written as [], not as null.
    EXPECT_TRUE(alarm.propagateRelationTypes.isEmpty());
    // Being const matters here: operator[] on a mutable Json would insert a missing key as null,
    // and the is_null() checks below would pass for keys that were never written.
    const Json written = alarm.toJson();
    EXPECT_TRUE(written["tenantId"].is_null());
    EXPECT_TRUE(written["assigneeId"].is_null());
    EXPECT_TRUE(written["propagate"].is_null());
    EXPECT_EQ(written["propagateRelationTypes"], Json::array());
    EXPECT_EQ(written["severity"], "MINOR");
    // Not every absent value becomes null: details and createdTime leave no key.
    EXPECT_FALSE(written.contains("details"));
    EXPECT_FALSE(written.contains("createdTime"));

    for (const char* missing : {"acknowledged", "severity", "originator"}) {
        Json broken = alarmJson();
        broken.erase(missing);
        EXPECT_THROW(Alarm::fromJson(broken), JsonReadError) << missing;
    }
    Json flagAsNumber = alarmJson();
    // The number 0 is not taken for false.
    flagAsNumber["cleared"] = 0;
    EXPECT_THROW(Alarm::fromJson(flagAsNumber), JsonReadError);
    Json relationTypes = alarmJson();
    // One element that is not text fails the whole list, although a null list is accepted.
    relationTypes["propagateRelationTypes"] = J(R"(["Contains", 3])");
    EXPECT_THROW(Alarm::fromJson(relationTypes), JsonReadError);
}

TEST(AlarmTest, AlarmInfoReadsAssigneeAndIsWrittenAsAnAlarm)
{
    Json info = alarmJson();
    info["status"] = "active_ack";
    info["originatorName"] = "Pier 1";
    info["details"] = J(R"({"data": "x"})");
    // The null firstName is tolerated, while the email is needed, as the last check of this test
    // shows.
    info["assignee"] = J(R"({"id": {"id": "u-1", "entityType": "USER"}, "firstName": null, "email": "a@b"})");
    const AlarmInfo alarm = AlarmInfo::fromJson(info);
    EXPECT_EQ(alarm.status, AlarmStatus::ACTIVE_ACK);
    EXPECT_EQ(alarm.assignee->email, QStringLiteral("a@b"));
    const Json written = alarm.toJson();
    // The info record is written as a plain alarm, so the originator name is read but does not go
    // back, whereas details does.
    EXPECT_FALSE(written.contains("originatorName"));
    EXPECT_EQ(written["details"], J(R"({"data": "x"})"));

    info["assignee"].erase("email");
    EXPECT_THROW(AlarmInfo::fromJson(info), JsonReadError) << "an assignee without email fails the alarm";
}

TEST(OtaPackageInfoTest, ReadsChecksumAlgorithmWithoutCaseAndLeavesAbsentFieldsOut)
{
    Json json = J(
        R"({"id": {"id": "f-1", "entityType": "OTA_PACKAGE"}, "deviceProfileId": {"id": "p-1", "entityType": "DEVICE_PROFILE"},
                      "type": "FIRMWARE", "title": "fw", "version": "1.0", "checksumAlgorithm": "sha256", "dataSize": 12})");
    const OtaPackageInfo p = OtaPackageInfo::fromJson(json);
    EXPECT_EQ(p.checksumAlgorithm, ChecksumAlgorithm::SHA256);
    // The algorithm is read from "sha256" and written as SHA256, and fields that were not given
    // leave no key, not even a null one.
    EXPECT_EQ(dumpJson(p.toJson()),
        R"({"id":{"id":"f-1","entityType":"OTA_PACKAGE"},"deviceProfileId":{"id":"p-1","entityType":"DEVICE_PROFILE"},)"
        R"("type":"FIRMWARE","title":"fw","version":"1.0","checksumAlgorithm":"SHA256","dataSize":12})");
    json["type"] = "BOOTLOADER";
    EXPECT_THROW(OtaPackageInfo::fromJson(json), JsonReadError);
    (void)kProfile;
}

TEST(PageDataTest, ReadsPagesStrictlyAndFormsFirmwarePageQueries)
{
    // PageData reads only the frame of the page and hands each item to this function. When it
    // throws, as on the 1 in the mixed list below, the whole page fails.
    const auto readText = [](const Json& item) { return jsonread::string(item, "item"); };
    const auto page = PageData<QString>::fromJson(
        J(R"({"data": ["a", "b"], "totalPages": 1, "totalElements": 2, "hasNext": false})"), readText);
    EXPECT_EQ(page.data.size(), 2u);
    EXPECT_TRUE(PageData<QString>::fromJson(
        J(R"({"data": [], "totalPages": 0, "totalElements": 0, "hasNext": false})"), readText)
                    .data.empty());
    // hasNext has no default: a page that omits it is refused, even when the page is empty.
    EXPECT_THROW(PageData<QString>::fromJson(J(R"({"data": [], "totalPages": 0, "totalElements": 0})"), readText),
        JsonReadError);
    EXPECT_THROW(PageData<QString>::fromJson(
                     J(R"({"data": ["a", 1], "totalPages": 1, "totalElements": 2, "hasNext": false})"), readText),
        JsonReadError);

    // The sort order is split into two parameters, sortProperty and sortOrder, after the size and
    // page. No search text is set, so no parameter for it is expected.
    PageLink link {20, 2, SortOrder {QStringLiteral("createdTime"), Direction::DESC}};
    const QueryParams expected {{QStringLiteral("pageSize"), QStringLiteral("20")},
        {QStringLiteral("page"), QStringLiteral("2")}, {QStringLiteral("sortProperty"), QStringLiteral("createdTime")},
        {QStringLiteral("sortOrder"), QStringLiteral("DESC")}};
    EXPECT_EQ(link.toQueryParameters(), expected);
}

TEST(RecordTextFormTest, NamesClassAndFieldsAndMasksSecrets)
{
    Asset asset;
    asset.name = QStringLiteral("n");
    asset.type = QStringLiteral("t");
    asset.additionalInfo = J(R"({"accessToken": "abc"})");
    // Unset fields are printed as null here, though toJson leaves them out. The value under
    // accessToken is replaced by ***, so the text form does not reveal it.
    const QString text = asset.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Asset{id: null, createdTime: null, tenantId: null")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"(additionalInfo: {"accessToken":"***"}})")));
    PageData<Asset> page;
    page.data = {asset};
    // Each item starts on a new line after "data: "; an empty page prints nothing there, not even
    // the line break.
    EXPECT_TRUE(page.toString().startsWith(QStringLiteral("PageData{data: \nAsset{")));
    EXPECT_EQ(PageData<Asset>().toString(),
        QStringLiteral("PageData{data: , totalPages: 0, totalElements: 0, hasNext: false}"));
}
