/*
 * Checks the client's service classes against the platform simulator: which path, query and body a
 * call sends, and how the reply or a failure comes back. A test runs a service coroutine with
 * runTask and then looks at the latest recorded request, so that check has to follow directly
 * after the call. Replies planned with failNext stand in once for the simulator's normal answer,
 * after which its store answers again. Reads mostly raise on failure, while attribute and
 * telemetry writes turn it into a false result.
 */
#include "sim_client_fixture.h"

#include "platform/alarm_service.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation_service.h"
#include "platform/ota_package_service.h"
#include "support/free_port.h"

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::QueryItem;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

const QString kProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");
const QString kDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");
const QString kProfile = QStringLiteral("7b000000-0000-4000-8000-000000000001");
const QString kAlarm = QStringLiteral("e1000000-0000-4000-8000-000000000001");

// Builds the expected query in the order written. Lists compare element by element, so a test
// using this also pins the order of the parameters, not just their presence.
QList<QueryItem> items(std::initializer_list<std::pair<const char*, std::optional<QString>>> list)
{
    QList<QueryItem> out;
    for (const auto& [key, value] : list) {
        out.append({QString::fromLatin1(key), value});
    }
    return out;
}

} // namespace

class ServicesTest : public SimClientTest {
protected:
    void SetUp() override
    {
        // The base set-up provides the simulator and client that signIn() needs. Clearing
        // afterwards keeps the sign-in traffic out of the requests a test looks at.
        SimClientTest::SetUp();
        signIn();
        sim.clearRequests();
    }

    // Needs at least one recorded request, since back() on an empty list is undefined. The
    // reference points into the simulator's list, so use it at once and do not keep it across
    // another call.
    const platformsim::SimRequest& lastRequest() const { return sim.requests().back(); }
};

TEST_F(ServicesTest, AssetsAreReadSavedAndDeleted)
{
    AssetService& assets = client->getAssetService();
    EXPECT_EQ(&assets, &client->getAssetService()) << "one service per client";
    const std::optional<Asset> project = runTask(assets.getAsset(kProject));
    ASSERT_TRUE(project.has_value());
    EXPECT_EQ(project->name, QStringLiteral("Bridge North"));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/asset/") + kProject);

    // A successful reply without a body is read as "no asset" and not as an error; the alarm
    // service treats the same reply as a failure.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/asset/*"), SimResponse::empty(200));
    EXPECT_FALSE(runTask(assets.getAsset(kProject)).has_value()) << "a reply without body gives none";
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/asset/*"),
        SimResponse::platformError(403, QStringLiteral("You don't have permission"), 20));
    // A plain try block is used because the error's code is checked too. ADD_FAILURE catches the
    // case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        runTask(assets.getAsset(kProject));
        ADD_FAILURE() << "403 passed";
    } catch (const ThingsboardError& e) {
        EXPECT_EQ(e.errorCode, ThingsBoardErrorCode::permissionDenied);
    }

    Asset fresh;
    fresh.name = QStringLiteral("Tunnel");
    fresh.type = QStringLiteral("MonitoringProject");
    fresh.label = QStringLiteral("Tunnel A");
    const Asset saved = runTask(assets.saveAsset(fresh));
    // Members that were not set, such as the id, are left out of the body and not sent as null.
    // The text comparison also fixes the member order.
    EXPECT_EQ(lastRequest().body, R"({"name":"Tunnel","type":"MonitoringProject","label":"Tunnel A"})");
    // The id is given by the platform on saving. The assertion protects the lines below, which
    // read it without a further check.
    ASSERT_TRUE(saved.id.has_value());
    EXPECT_TRUE(saved.tenantId.has_value());
    runTask(assets.deleteAsset(saved.id->id()));
    EXPECT_EQ(lastRequest().method, QStringLiteral("DELETE"));
    // Reading an asset that is gone gives none, while the 403 above raises. Callers can thus tell
    // "does not exist" from "not allowed".
    EXPECT_FALSE(runTask(assets.getAsset(saved.id->id())).has_value());
}

TEST_F(ServicesTest, DevicesAreSavedWithTheBareQueryKeysAndEveryReadField)
{
    DeviceService& devices = client->getDeviceService();
    // Reads the full device first and changes one field, the way an editor of a device has to
    // work, since saving sends the whole object.
    Device device = *runTask(devices.getDevice(kDevice));
    device.firmwareId = OtaPackageId(QStringLiteral("f1000000-0000-4000-8000-000000000003"));
    const Device saved = runTask(devices.saveDevice(device));
    // The three keys are sent without a value and without an equals sign. The raw query is
    // compared because this form has to be seen as it was sent.
    EXPECT_EQ(lastRequest().rawQuery, "accessToken&entityGroupId&entityGroupIds");
    // The body equals everything that was read plus the new firmware id, so saving does not
    // silently drop fields such as the device profile.
    EXPECT_EQ(lastRequest().body, dumpJsonBytes(device.toJson()));
    EXPECT_EQ(saved.firmwareId, device.firmwareId);
    EXPECT_EQ(saved.deviceProfileId, device.deviceProfileId);
}

TEST_F(ServicesTest, RelationLookupsSendTheirQueryInOrder)
{
    EntityRelationService& relations = client->getEntityRelationService();
    const auto measures
        = runTask(relations.findByFrom(DeviceId(kDevice), QStringLiteral("Measures"), RelationTypeGroup::COMMON));
    // The type group appears in the query because it was passed; the look-up by target below
    // leaves it out, and then no such parameter is sent.
    EXPECT_EQ(lastRequest().query,
        items({{"fromId", kDevice}, {"fromType", QStringLiteral("DEVICE")},
            {"relationType", QStringLiteral("Measures")}, {"relationTypeGroup", QStringLiteral("COMMON")}}));
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ((*measures[0].additionalInfo)["channel"]["targetId"], "T1") << "an object as the platform sends it";

    runTask(relations.findByTo(AssetId(kPoint), QStringLiteral("Measures")));
    EXPECT_EQ(lastRequest().query,
        items({{"toId", kPoint}, {"toType", QStringLiteral("ASSET")}, {"relationType", QStringLiteral("Measures")}}));

    runTask(relations.deleteRelation(AssetId(kProject), QStringLiteral("Contains"), DeviceId(kDevice)));
    EXPECT_EQ(lastRequest().method, QStringLiteral("DELETE"));
    // Deleting names both ends and the type in the query, with the relation type between the two
    // ends, and sends no body.
    EXPECT_EQ(lastRequest().query,
        items({{"fromId", kProject}, {"fromType", QStringLiteral("ASSET")},
            {"relationType", QStringLiteral("Contains")}, {"toId", kDevice}, {"toType", QStringLiteral("DEVICE")}}));
    EXPECT_TRUE(lastRequest().body.isEmpty());

    EntityRelation rel {
        AssetId(kProject), DeviceId(kDevice), QStringLiteral("Contains"), RelationTypeGroup::COMMON, {}};
    runTask(relations.saveRelation(rel));
    EXPECT_EQ(lastRequest().body, dumpJsonBytes(rel.toJson()));
    // The device relation was deleted above and saved again here, so the three are that one and
    // two others the project already had.
    EXPECT_EQ(runTask(relations.findByFrom(AssetId(kProject), QStringLiteral("Contains"))).size(), 3u);

    // One relation that does not read fails the whole look-up.
    Json broken = Json::array({rel.toJson()});
    // Starts from a valid relation and spoils only the type group, so the failure can have no
    // other cause. No shortened list is returned, which would hide the bad entry.
    broken[0]["typeGroup"] = "GLOBAL";
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"), SimResponse::json(broken));
    EXPECT_THROW(runTask(relations.findByFrom(AssetId(kProject), QStringLiteral("Contains"))), JsonReadError);
}

TEST_F(ServicesTest, AttributesAndTimeSeriesUseTheTelemetryPaths)
{
    AttributeService& attributes = client->getAttributeService();
    const QString pointBase = QStringLiteral("/api/plugins/telemetry/ASSET/") + kPoint;

    // An empty key list means no filter: all 8 attributes of the project come back. The parameter
    // is still sent, as "keys=" with nothing after it.
    EXPECT_EQ(runTask(attributes.getAttributeKvEntries(AssetId(kProject), {})).size(), 8u);
    EXPECT_EQ(lastRequest().rawQuery, "keys=");
    const auto entries = runTask(
        attributes.getAttributeKvEntries(AssetId(kPoint), {QStringLiteral("fields"), QStringLiteral("deviceName")}));
    // The keys are joined with a comma, which is percent-encoded as %2C inside the query value.
    EXPECT_EQ(lastRequest().rawQuery, "keys=fields%2CdeviceName");
    ASSERT_EQ(entries.size(), 2u);
    // A list value is handed out as compact JSON text, so a caller has to parse it to get at the
    // names.
    EXPECT_EQ(entries[0].getJsonValue(), QStringLiteral(R"(["displacementX","displacementY"])"));

    const auto active = runTask(
        attributes.getAttributesByScope(DeviceId(kDevice), QStringLiteral("SERVER_SCOPE"), {QStringLiteral("active")}));
    EXPECT_EQ(lastRequest().path,
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kDevice + QStringLiteral("/values/attributes/SERVER_SCOPE"));
    ASSERT_EQ(active.size(), 1u);
    EXPECT_TRUE(active[0].getBooleanValue());

    const std::int64_t t0 = 1735689600000;
    // Asks for a window of 3600000 ms, one hour from t0. The limit and the descending order in the
    // query below are not passed here, so the service fills them in.
    const auto series = runTask(attributes.getTimeseries(AssetId(kPoint),
        {QStringLiteral("displacementX"), QStringLiteral("displacementY")}, Aggregation::NONE, 0, t0, t0 + 3600000));
    EXPECT_EQ(lastRequest().path, pointBase + QStringLiteral("/values/timeseries"));
    EXPECT_EQ(lastRequest().rawQuery,
        "keys=displacementX%2CdisplacementY&interval=0&agg=NONE&limit=5000&orderBy=DESC&"
        "useStrictDataTypes=true&startTs="
            + QByteArray::number(t0) + "&endTs=" + QByteArray::number(t0 + 3600000));
    // The entries of both keys arrive in one flat list, 20 in all. The first belongs to the first
    // key asked for and lies 9 x 60000 = 540000 ms after t0.
    ASSERT_EQ(series.size(), 20u);
    EXPECT_EQ(series[0].getKey(), QStringLiteral("displacementX"));
    EXPECT_EQ(series[0].ts, t0 + 9 * 60000) << "newest first";

    // The latest value needs no time range, so only the keys and the strict flag are sent. The
    // value then arrives as a number, as the LONG check shows.
    const auto latest = runTask(attributes.getLatestTimeseries(DeviceId(kDevice), {QStringLiteral("nextMeasureTs")}));
    EXPECT_EQ(lastRequest().query,
        items({{"keys", QStringLiteral("nextMeasureTs")}, {"useStrictDataTypes", QStringLiteral("true")}}));
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].kv.dataType(), DataType::LONG);
}

TEST_F(ServicesTest, AttributeAndTelemetryWritesReportSuccessAndNeverThrow)
{
    AttributeService& attributes = client->getAttributeService();
    Json values = Json::object();
    values["floorPlanMarker"] = Json::parse(R"({"x": 0.5, "y": 0.25})");
    EXPECT_TRUE(runTask(attributes.saveEntityAttributesV2(AssetId(kPoint), QStringLiteral("SERVER_SCOPE"), values)));
    EXPECT_EQ(lastRequest().path,
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kPoint + QStringLiteral("/attributes/SERVER_SCOPE"));
    // The values go out as they are, as one bare object with no wrapper. Reading the key back
    // afterwards proves that the simulator stored it.
    EXPECT_EQ(lastRequest().body, R"({"floorPlanMarker":{"x":0.5,"y":0.25}})");
    EXPECT_EQ(
        runTask(attributes.getAttributeKvEntries(AssetId(kPoint), {QStringLiteral("floorPlanMarker")})).size(), 1u);

    Json telemetry = Json::object();
    telemetry["calibrate3D"] = true;
    EXPECT_TRUE(runTask(attributes.saveEntityTelemetry(DeviceId(kDevice), telemetry)));
    EXPECT_EQ(lastRequest().path,
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kDevice + QStringLiteral("/timeseries/ANY"));

    // A 204 reply has no body, yet the write counts as done: success depends on the status, not on
    // the content.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/plugins/telemetry/*"), SimResponse::empty(204));
    EXPECT_TRUE(runTask(attributes.saveEntityTelemetry(DeviceId(kDevice), telemetry)));
    // The same path with a 500 gives false and does not raise, so the caller must check the result
    // to notice a lost write.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/plugins/telemetry/*"),
        SimResponse::platformError(500, QStringLiteral("boom"), 2));
    EXPECT_FALSE(runTask(attributes.saveEntityAttributesV2(DeviceId(kDevice), QStringLiteral("SHARED_SCOPE"), values)));

    auto offline = makeClient(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort()));
    // Hands over the existing token, because this client has no server at which it could sign in.
    // The write then fails at the connection, and that too is reported as false.
    runTask(offline->setUserFromJwtToken(*client->jwtToken(), std::nullopt));
    EXPECT_FALSE(runTask(offline->getAttributeService().saveEntityTelemetry(DeviceId(kDevice), telemetry)));
}

TEST_F(ServicesTest, AlarmsAreAcknowledgedAndTheReplyIsRequired)
{
    const AlarmInfo acked = runTask(client->getAlarmService().ackAlarm(kAlarm));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/alarm/") + kAlarm + QStringLiteral("/ack"));
    // The acknowledgement carries all it needs in the path, so the POST has an empty body.
    EXPECT_TRUE(lastRequest().body.isEmpty());
    EXPECT_EQ(acked.status, AlarmStatus::ACTIVE_ACK);
    // Unlike reading an asset, this call promises an alarm and has no way to return none, so a
    // success reply without a body raises.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/alarm/*"), SimResponse::empty(200));
    EXPECT_THROW(runTask(client->getAlarmService().ackAlarm(kAlarm)), JsonReadError);
}

TEST_F(ServicesTest, FirmwarePackagesArePaged)
{
    OtaPackageService& packages = client->getOtaPackageService();
    // Page size 2 and page 1, counted from zero. With 3 packages, page 0 holds the two newest and
    // this page the one that remains, so no further page follows.
    const PageLink link {2, 1, SortOrder {QStringLiteral("createdTime"), Direction::DESC}};
    const PageData<OtaPackageInfo> page = runTask(packages.getOtaPackagesByDeviceProfileId(kProfile, link));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/otaPackages/") + kProfile + QStringLiteral("/FIRMWARE"));
    EXPECT_EQ(lastRequest().query,
        items({{"pageSize", QStringLiteral("2")}, {"page", QStringLiteral("1")},
            {"sortProperty", QStringLiteral("createdTime")}, {"sortOrder", QStringLiteral("DESC")}}));
    ASSERT_EQ(page.data.size(), 1u);
    EXPECT_EQ(page.data[0].version, QStringLiteral("1.1.0")) << "the oldest comes last";
    EXPECT_EQ(page.totalElements, 3);
    EXPECT_FALSE(page.hasNext);
}

TEST_F(ServicesTest, EntityAndAlarmQueriesPostTheirJsonAndReadThePage)
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<EntityTypeFilter>(EntityType::DEVICE);
    query.entityFields = std::vector<EntityKey> {{EntityKeyType::ENTITY_FIELD, QStringLiteral("type")}};
    query.latestValues = std::vector<EntityKey> {{EntityKeyType::ATTRIBUTE, QStringLiteral("active")}};
    // The page size of 1 is smaller than the number of matching devices, which is what makes
    // hasNext true below.
    query.pageLink.pageSize = 1;
    const PageData<EntityData> first = runTask(client->getEntityQueryService().findEntityDataByQuery(query));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/entitiesQuery/find"));
    EXPECT_EQ(lastRequest().body, dumpJsonBytes(query.toJson()));
    ASSERT_EQ(first.data.size(), 1u);
    EXPECT_TRUE(first.hasNext);
    EXPECT_EQ(first.data[0].field(QStringLiteral("type")), QStringLiteral("M4R"));
    // Values from an entity query come as text, so the flag reads "true" here, while the attribute
    // service above returned it as a real boolean.
    EXPECT_EQ(first.data[0].latestValue(QStringLiteral("active"), EntityKeyType::ATTRIBUTE), QStringLiteral("true"));

    AlarmDataQuery alarms;
    // The query starts at the project, but the alarm found belongs to the point below it. It is
    // reached through the relation, not through an alarm on the project itself.
    alarms.entityFilter
        = std::make_shared<RelationsQueryFilter>(AssetId(kProject), EntitySearchDirection::FROM, 1, false);
    alarms.pageLink.pageSize = 20;
    alarms.pageLink.statusList = {AlarmSearchStatus::ACTIVE, AlarmSearchStatus::UNACK};
    alarms.alarmFields = {{EntityKeyType::ALARM_FIELD, QStringLiteral("status")}};
    const PageData<AlarmData> found = runTask(client->getEntityQueryService().findAlarmDataByQuery(alarms));
    EXPECT_EQ(lastRequest().path, QStringLiteral("/api/alarmsQuery/find"));
    ASSERT_EQ(found.data.size(), 1u);
    EXPECT_EQ(found.data[0].type, QStringLiteral("Displacement high"));
    EXPECT_EQ(found.data[0].entityId.id(), kPoint);
}

TEST_F(ServicesTest, PlatformFailuresReachTheCallerAsThingsboardErrors)
{
    const struct {
        const char* name;
        SimResponse reply;
        QString message;
        ThingsBoardErrorCode code;
    } cases[] = {
        {"502 with a status text", SimResponse::raw(502, "Bad Gateway"), QStringLiteral("502: Bad Gateway"),
            ThingsBoardErrorCode::general},
        {"502 without one", SimResponse::raw(502, ""), QStringLiteral("502: Unknown"), ThingsBoardErrorCode::general},
        {"plain text", SimResponse::raw(500, "Server Error", " database down "), QStringLiteral("database down"),
            ThingsBoardErrorCode::general},
        {"404", PlatformSim::notFound(), QStringLiteral("Requested item wasn't found!"),
            ThingsBoardErrorCode::itemNotFound},
    };
    // The rows show where the message comes from: " database down " in the body wins over the
    // status text and is trimmed; without a body it is built from the status, as "502: Bad
    // Gateway", or "502: Unknown" when the status text is missing too.
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // The planned reply is used up by the single save in this round, so no row can affect the
        // next one.
        sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/asset"), c.reply);
        Asset asset;
        asset.name = asset.type = QStringLiteral("x");
        try {
            runTask(client->getAssetService().saveAsset(asset));
            ADD_FAILURE() << "saved";
        } catch (const ThingsboardError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.errorCode, c.code);
            EXPECT_EQ(e.status, c.reply.status);
        }
    }
    // Covers the case in which no reply arrives at all. Reading an asset raises then, with a fixed
    // message, whereas the telemetry write above returned false in the same situation.
    auto offline = makeClient(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort()));
    runTask(offline->setUserFromJwtToken(*client->jwtToken(), std::nullopt));
    try {
        runTask(offline->getAssetService().getAsset(kProject));
        ADD_FAILURE() << "read";
    } catch (const ThingsboardError& e) {
        EXPECT_EQ(e.message, QStringLiteral("Unable to connect"));
    }
}
