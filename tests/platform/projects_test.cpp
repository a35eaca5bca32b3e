/*
 * Checks how projects, monitoring points, alarm contacts and measure schedules are read from a
 * platform simulator, and what becomes of unreadable values and failed requests. A test changes
 * the simulator's store or plans a one-time reply, runs the loader's coroutine to its end with
 * runTask, then looks at the result, the recorded requests and the log history. The loaders differ
 * in how they report trouble: some raise, some return none or an empty list, and the project
 * stream just ends. Recorded requests and logs pile up within a test, so they are cleared before a
 * step that counts them.
 */
#include "sim_client_fixture.h"

#include "core/log.h"
#include "platform/entity_query_service.h"
#include "platform/measure_schedule_platform.h"
#include "platform/monitoring_point.h"
#include "platform/project_info.h"
#include "platform/tb_client_service.h"

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// These ids must match the entities in the simulator's starting data, because the tests expect
// fixture values such as "Bridge North" and "Pier 1" under them.
const QString kProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kPier1 = QStringLiteral("a2000000-0000-4000-8000-000000000001");
const QString kPier2 = QStringLiteral("a2000000-0000-4000-8000-000000000002");
const QString kDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");
const QString kDevice2 = QStringLiteral("d1000000-0000-4000-8000-000000000002");
const QString kFind = QStringLiteral("/api/entitiesQuery/find");

// Collects the projects of the stream; stops after `limit` of them.
QCoro::Task<std::vector<ProjectInfo>> collect(EntityQueryService* service, std::size_t limit = 1000)
{
    std::vector<ProjectInfo> out;
    auto stream = ProjectInfo::loadProjects(*service);
    // The stream works lazily: begin() and the increment are both awaited, since either may have
    // to fetch a page before an element is available.
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        out.push_back(*it);
        // The limit is tested after the push and before the increment, so a limit of 3 returns
        // exactly 3 projects and the stream is never advanced to look for a fourth.
        if (out.size() >= limit) {
            break;
        }
    }
    co_return out;
}

bool logged(LogLevel level, const QString& text)
{
    // Searches the whole history since the last clearLogs(), so an older message with the same
    // text and level also counts as a match.
    for (const LogMessage& m : AppLog::historyLogs()) {
        if (m.level == level && m.message.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace

class ProjectsTest : public SimClientTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first because the steps after it use its simulator and
        // client. Signing in leaves requests and possibly logs behind; clearing both lets a test
        // count only what it caused itself.
        SimClientTest::SetUp();
        signIn();
        sim.clearRequests();
        AppLog::clearLogs();
    }

    // Adds projects named "P00", "P01", ... with only a label.
    void addProjects(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Copies the first asset by value, so the new one keeps the project type that the list
            // query filters on. The copy also stays valid when push_back makes the array move its
            // elements.
            Json asset = sim.store().assets()[0];
            const QString id = platformsim::SimStore::newUuid();
            // Attributes are stored under the entity's type and id, so a fresh id leaves the copy
            // without any of the original's attributes, floor plans included.
            asset["id"]["id"] = id.toStdString();
            // The number is padded with zeros to two digits in base 10: 7 gives "P07" and 18 gives
            // "P18".
            asset["name"] = asset["label"] = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
            sim.store().assets().push_back(asset);
        }
    }

    void setAttribute(const QString& type, const QString& id, const char* key, const Json& value)
    {
        // Writes to the server scope under the given entity, replacing an earlier value of the
        // same key, so a test can set one key several times in a row.
        sim.store().setAttribute(type, id, QStringLiteral("SERVER_SCOPE"), key, value, 1);
    }

    EntityQueryService* queries() { return &client->getEntityQueryService(); }
};

TEST_F(ProjectsTest, TheProjectListAsksPageByPageWhileAPageIsFull)
{
    // With the fixture's own project this makes 20, exactly one full page. A full page cannot show
    // whether more follow, so the stream must ask for page 1 and finds it empty.
    addProjects(19);
    const std::vector<ProjectInfo> projects = runTask(collect(queries()));
    ASSERT_EQ(projects.size(), 20u);
    const auto asked = sim.requestsTo(QStringLiteral("POST"), kFind);
    ASSERT_EQ(asked.size(), 2u) << "a page of exactly 20 is followed by one more request";
    EXPECT_EQ(asked[1].json()["pageLink"]["page"], 1);

    const Json query = asked[0].json();
    // Comparing the dumped text instead of parsed JSON also pins the order of the members and the
    // exact spelling of the values.
    EXPECT_EQ(dumpJson(query["entityFilter"]), R"({"type":"assetType","assetTypes":["MonitoringProject"]})");
    EXPECT_EQ(dumpJson(query["keyFilters"]),
        R"([{"key":{"type":"ATTRIBUTE","key":"monitoringType"},"valueType":"STRING","predicate":)"
        R"({"type":"STRING","operation":"EQUAL","value":{"defaultValue":"","dynamicValue":)"
        R"({"sourceType":"CURRENT_USER","sourceAttribute":"temperatureThreshold","inherit":false}},)"
        R"("ignoreCase":false}}])");
    EXPECT_EQ(dumpJson(query["pageLink"]), R"({"pageSize":20,"page":0,"dynamic":false})");
    EXPECT_EQ(dumpJson(query["entityFields"]), R"([{"type":"ENTITY_FIELD","key":"label"}])");
    EXPECT_EQ(query["latestValues"].size(), 8u);

    const ProjectInfo& demo = projects[0];
    EXPECT_EQ(demo.id, AssetId(kProject));
    EXPECT_EQ(demo.name, QStringLiteral("Bridge North"));
    EXPECT_EQ(demo.monitoringType, QStringLiteral("bridge"));
    // The size is asserted, not just expected, because the next line indexes element 0 and must
    // not run on an empty list.
    ASSERT_EQ(demo.floorPlans->size(), 1u);
    EXPECT_EQ((*demo.floorPlans)[0].imageWidth, 1600);
    ASSERT_EQ(demo.externalAlarmContacts->size(), 1u);
    EXPECT_EQ((*demo.externalAlarmContacts)[0].alarmSeverities,
        (std::vector<AlarmSeverity> {AlarmSeverity::CRITICAL, AlarmSeverity::MAJOR}));
    EXPECT_TRUE(projects[1].floorPlans->empty()) << "no floor plans: an empty list from the list loader";

    sim.clearRequests();
    // Drops the project added last, "P18", leaving 19. That is fewer than the page size of 20, so
    // the first reply already proves that the list is complete.
    sim.store().assets().erase(sim.store().assets().end() - 1);
    EXPECT_EQ(runTask(collect(queries())).size(), 19u);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kFind).size(), 1u) << "a page of 19 ends the stream";
}

TEST_F(ProjectsTest, TheProjectStreamEndsQuietlyOnFailureAndStopsWhenCancelled)
{
    // Together with the fixture's project there are 26: a full page of 20 and a second one of 6.
    addProjects(25);
    // The planned failure meets the very first page, so nothing is delivered. The caller gets an
    // empty result and no exception; only the log tells a failure from an empty list.
    sim.failNext(QStringLiteral("POST"), kFind, SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_TRUE(runTask(collect(queries())).empty());
    EXPECT_TRUE(logged(LogLevel::trace, QStringLiteral("请求项目(asset)列表失败:")))
        << "a general platform error is logged at trace level";

    // The second page fails: the first page stays delivered.
    sim.clearRequests();
    sim.delayNext(QStringLiteral("POST"), kFind, 0); // the first page passes
    // Planned replies are used up in order, one per matching request. The delay of 0 takes the
    // request for page 0, which leaves this failure for page 1.
    sim.failNext(QStringLiteral("POST"), kFind, SimResponse::platformError(403, QStringLiteral("denied"), 20));
    AppLog::clearLogs();
    const std::vector<ProjectInfo> partial = runTask(collect(queries()));
    EXPECT_EQ(partial.size(), 20u);
    // Both failures log the same text and differ in level: the general error above goes to trace,
    // this denied request to debug.
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("请求项目(asset)列表失败:")));

    // A floor plan with a wrongly typed field ends the stream after the projects before it.
    setAttribute(QStringLiteral("ASSET"), kProject, "floorPlans", Json::parse(R"([{"imageWidth": 10.0}])"));
    // The project with the bad floor plan is the first in the list, so no project comes before it
    // and the result is empty although the request itself succeeded.
    EXPECT_TRUE(runTask(collect(queries())).empty());

    sim.clearRequests();
    // Replaces the unreadable plan with a valid empty list; otherwise the stream would still end
    // at the first project and never reach the limit of 3.
    setAttribute(QStringLiteral("ASSET"), kProject, "floorPlans", Json::array());
    // The three projects come out of the first page of 20. Dropping the stream there means page 1
    // is not requested, although 26 projects exist.
    EXPECT_EQ(runTask(collect(queries(), 3)).size(), 3u);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kFind).size(), 1u) << "a cancelled stream asks no further";
}

TEST_F(ProjectsTest, OneProjectAndItsUnreadableValues)
{
    const ProjectInfo project = runTask(ProjectInfo::queryById(*client, AssetId(kProject)));
    EXPECT_EQ(project.name, QStringLiteral("Bridge North"));
    EXPECT_EQ(project.projectCode, QStringLiteral("BN-01"));
    // Here scale is a number, 100. The same field holding the text "1:100" makes the read fail
    // further down.
    EXPECT_EQ(project.floorPlans->at(0).toJson(), Json::parse(R"({"id": "fp-1", "name": "Deck", "floorLevel": "1",
        "imageResourceId": "img-1", "publicLink": "/api/images/public/deck", "imageWidth": 1600, "imageHeight": 900,
        "scale": 100, "unit": "m", "displayOrder": 1})"));

    // A contact whose severity is written in lower case.
    setAttribute(QStringLiteral("ASSET"), kProject, "externalAlarmContacts",
        Json::parse(R"([{"name": "A", "alarmSeverities": ["critical"]}])"));
    // This text does not parse as JSON at all. Such a value costs only its own field, which stays
    // unset and is logged, while the rest of the project is still returned.
    setAttribute(QStringLiteral("ASSET"), kProject, "floorPlans", Json("not json"));
    const ProjectInfo broken = runTask(ProjectInfo::queryById(*client, AssetId(kProject)));
    EXPECT_FALSE(broken.externalAlarmContacts.has_value());
    EXPECT_FALSE(broken.floorPlans.has_value());
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("解析 floorPlans 失败: ")));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("解析 externalAlarmContacts 失败: ")));
    // The list loader treats the same broken attribute differently: it delivers the project with
    // an empty list, where queryById leaves the optional unset. Code that tells "none" from
    // "empty" must know which loader it used.
    EXPECT_TRUE(runTask(collect(queries()))[0].externalAlarmContacts->empty());

    // This is valid JSON with a wrong type inside, so parsing succeeds and the error arises while
    // the field is read. Unlike the unparsable text above, it is not swallowed.
    setAttribute(QStringLiteral("ASSET"), kProject, "floorPlans", Json::parse(R"([{"scale": "1:100"}])"));
    EXPECT_THROW(runTask(ProjectInfo::queryById(*client, AssetId(kProject))), JsonReadError)
        << "a wrongly typed floor plan fails the call";

    // The pier asset carries neither attribute, which makes it a handy case for missing keys;
    // queryById does not turn it down for not being a project.
    const ProjectInfo bare = runTask(ProjectInfo::queryById(*client, AssetId(kPier1)));
    EXPECT_FALSE(bare.floorPlans.has_value()) << "a missing attribute is no list";
    EXPECT_FALSE(bare.externalAlarmContacts.has_value());
    // The wildcard matches the attribute request, not the asset request, so this shows that a
    // failure in the attribute step alone already fails the whole call.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/plugins/telemetry/*"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(runTask(ProjectInfo::queryById(*client, AssetId(kProject))), ThingsboardError);
}

TEST_F(ProjectsTest, AlarmContactsAreReadStrictlyAndAFailedReadRaises)
{
    // An empty severity list and an explicit null both read as unset, so they cannot be told apart
    // after loading.
    const AlarmContact empty = AlarmContact::fromJson(Json::parse(R"({"alarmSeverities": [], "enabled": null})"));
    EXPECT_FALSE(empty.alarmSeverities.has_value());
    // Unset members are written as null instead of being left out, so a saved contact has the full
    // set of keys in this fixed order.
    EXPECT_EQ(dumpJson(empty.toJson()),
        R"({"createdTime":null,"name":null,"phone":null,"email":null,)"
        R"("enabled":null,"alarmSeverities":null,"id":null})");
    // Entries that are not text are skipped, so [1, "MINOR", null] leaves just MINOR. Text that
    // names no known severity is an error instead, as "Minor" shows below.
    EXPECT_EQ(AlarmContact::fromJson(Json::parse(R"({"alarmSeverities": [1, "MINOR", null]})")).alarmSeverities,
        std::vector<AlarmSeverity> {AlarmSeverity::MINOR});
    EXPECT_FALSE(AlarmContact::fromJson(Json::parse(R"({"alarmSeverities": "MINOR"})")).alarmSeverities.has_value());
    // One case for each kind of mismatch: severity in the wrong case, a fraction for a whole
    // number, text for a flag and a number for text.
    for (const char* bad :
        {R"({"alarmSeverities": ["Minor"]})", R"({"createdTime": 1.5})", R"({"enabled": "yes"})", R"({"name": 5})"}) {
        EXPECT_THROW(AlarmContact::fromJson(Json::parse(bad)), JsonReadError) << bad;
    }
    EXPECT_THROW(FloorPlan::fromJson(Json::parse(R"({"displayOrder": 10.0})")), JsonReadError);

    // Round trip through the platform.
    std::vector<AlarmContact> contacts = runTask(AlarmContact::queryByAssetId(*client, AssetId(kProject)));
    ASSERT_EQ(contacts.size(), 1u);
    contacts.push_back(AlarmContact::fromJson(Json::parse(R"({"name": "Night shift", "enabled": true,
        "alarmSeverities": ["WARNING"]})")));
    // Saving writes the whole list as one attribute, so the list read before must be passed along
    // with the new contact. One stored and one added give the two expected below.
    EXPECT_TRUE(runTask(AlarmContact::save(*client, AssetId(kProject), contacts)));
    // Must be checked before the next read, because back() is the latest recorded request.
    EXPECT_EQ(sim.requests().back().path,
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kProject + QStringLiteral("/attributes/SERVER_SCOPE"));
    const std::vector<AlarmContact> saved = runTask(AlarmContact::queryByAssetId(*client, AssetId(kProject)));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].toJson(), contacts[1].toJson());

    EXPECT_TRUE(runTask(AlarmContact::queryByAssetId(*client, AssetId(kPier1))).empty()) << "nothing stored";
    // A number is neither a list nor text that could hold one. It counts as nothing stored and
    // does not raise.
    setAttribute(QStringLiteral("ASSET"), kPier1, "externalAlarmContacts", Json(3));
    EXPECT_TRUE(runTask(AlarmContact::queryByAssetId(*client, AssetId(kPier1))).empty()) << "not text";

    // A failed read must not look like "no contacts": the next save would wipe them.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/plugins/telemetry/*"),
        SimResponse::platformError(503, QStringLiteral("busy"), 2));
    EXPECT_EQ(expectFailure(AlarmContact::queryByAssetId(*client, AssetId(kProject))).status, 503);
    setAttribute(QStringLiteral("ASSET"), kProject, "externalAlarmContacts",
        Json::parse(R"([{"name": "A", "alarmSeverities": ["critical"]}])"));
    // A contact that cannot be read raises here, whereas queryById on the project only leaves its
    // list unset. Callers that edit and save the list rely on this difference.
    expectFailure(AlarmContact::queryByAssetId(*client, AssetId(kProject)));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("解析 externalAlarmContacts 失败: ")));

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/plugins/telemetry/*"),
        SimResponse::platformError(403, QStringLiteral("denied"), 20));
    // Saving reports a refused request through its result and does not raise, so a caller has to
    // look at the returned flag.
    EXPECT_FALSE(runTask(AlarmContact::save(*client, AssetId(kProject), contacts)));
}

TEST_F(ProjectsTest, PointsOfAProjectWithTheirDeviceNames)
{
    // The point loaders take this service and not the fixture's client, so it needs its own login.
    // It uses a token pair obtained directly from the simulator.
    TbClientService login(storage, TbClientServiceOptions {sim.baseUrl(), {}});
    const auto pair = sim.signIn();
    runTask(login.loginFromToken(pair.token, pair.refreshToken));
    // Removes what the login recorded, so the check below for device requests covers only the
    // loading of the points.
    sim.clearRequests();

    const std::vector<MonitoringPoint> points
        = runTask(MonitoringPoint::loadPointsForProject(AssetId(kProject), login));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].label, QStringLiteral("Pier 1"));
    // The first point stores its fields as a list, the second as a single plain word; both end up
    // as a list of names.
    EXPECT_EQ(points[0].fields, (QStringList {QStringLiteral("displacementX"), QStringLiteral("displacementY")}));
    EXPECT_EQ(points[0].deviceName, QStringLiteral("WY-M4R-0001")) << "a blank deviceLabel gives way to deviceName";
    EXPECT_EQ(points[0].createdTime, 1735689601000);
    EXPECT_EQ(points[1].fields, QStringList {QStringLiteral("displacementX")}) << "a plain word";
    EXPECT_EQ(points[1].deviceName, QStringLiteral("Camera south"));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/device/*")).empty())
        << "no device look-up when an attribute names the device";

    // The bound device's id as the JSON text of an id object, then the measuring device.
    sim.store().attributes()["ASSET:" + kPier1.toStdString()]["SERVER_SCOPE"].erase("deviceName");
    // The deviceName attribute was removed first because it would name the device already. The
    // bound device is deliberately not the one that measures the point, so the name WY-M4R-0002
    // can only come from this id.
    setAttribute(QStringLiteral("ASSET"), kPier1, "boundDeviceId",
        Json(R"({"entityType": "DEVICE", "id": ")" + kDevice2.toStdString() + R"("})"));
    EXPECT_EQ(runTask(MonitoringPoint::loadPoint(AssetId(kPier1), login))->deviceName, QStringLiteral("WY-M4R-0002"));
    // An id that leads to no device is not an error: the name then comes from the measuring
    // device, WY-M4R-0001.
    setAttribute(QStringLiteral("ASSET"), kPier1, "boundDeviceId", Json("no-such-device"));
    EXPECT_EQ(runTask(MonitoringPoint::loadPoint(AssetId(kPier1), login))->deviceName, QStringLiteral("WY-M4R-0001"))
        << "the device that measures the point";

    // A label made of spaces counts as missing, yet the point still ends up with a usable label.
    // The index relies on Pier 1 being the second asset in the store.
    sim.store().assets()[1]["label"] = "  ";
    // The list is stored as JSON text here, and its number 2 is turned into the text "2" instead
    // of being dropped.
    setAttribute(QStringLiteral("ASSET"), kPier1, "fields", Json(R"(["a", 2])"));
    const std::optional<MonitoringPoint> unlabelled = runTask(MonitoringPoint::loadPoint(AssetId(kPier1), login));
    EXPECT_EQ(unlabelled->label, QStringLiteral("Pier 1"));
    EXPECT_EQ(unlabelled->fields, (QStringList {QStringLiteral("a"), QStringLiteral("2")}));

    EXPECT_FALSE(runTask(MonitoringPoint::loadPoint(AssetId(kProject), login)).has_value()) << "not a point";
    EXPECT_FALSE(runTask(MonitoringPoint::loadPoint(AssetId(kDevice), login)).has_value()) << "no such asset";
    // Loading a single point hides the failure: the result is none, the same as for an unknown id,
    // and only the debug log holds the cause.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/plugins/telemetry/*"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_FALSE(runTask(MonitoringPoint::loadPoint(AssetId(kPier2), login)).has_value());
    EXPECT_TRUE(
        logged(LogLevel::debug, QStringLiteral("Error loading monitoring point ") + kPier2 + QStringLiteral(": ")));

    // Loading the points of a project does raise when the relations cannot be read, so an empty
    // list means that there are no points.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(runTask(MonitoringPoint::loadPointsForProject(AssetId(kProject), login)), ThingsboardError);
    EXPECT_TRUE(runTask(MonitoringPoint::loadPointsForProject(AssetId(kPier2), login)).empty());
}

TEST_F(ProjectsTest, DeviceBindingsOfAPoint)
{
    const auto bindings = runTask(MonitoringPoint::loadDevicesFormMonitoringPoint(AssetId(kPier1), *client));
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].deviceId, DeviceId(kDevice));
    // The key comes from the relation's additional info, not from the device; the relation added
    // below has no such entry and gives an empty key.
    EXPECT_EQ(bindings[0].key, QStringLiteral("T1"));
    EXPECT_EQ(bindings[0].fields, (QStringList {QStringLiteral("displacementX"), QStringLiteral("displacementY")}));

    // Takes the store's last relation as a template. It must be one that ties a device to Pier 1,
    // so relations appended to the fixture after it would break this test.
    Json relation = sim.store().relations().back();
    relation["from"]["id"] = kDevice2.toStdString();
    // The info is encoded twice: text holding an object whose "device" member is again text
    // holding JSON. Both layers must be parsed to reach the fields.
    relation["additionalInfo"] = R"({"device": "{\"fields\": {\"a\": \"x\", \"b\": \"x\", \"c\": \"y\"}}"})";
    sim.store().relations().push_back(relation);
    // Same relation, but starting at an asset. The point now has three incoming relations and
    // still only two bindings.
    relation["from"] = Json::parse(R"({"entityType": "ASSET", "id": "a9"})");
    sim.store().relations().push_back(relation);
    const auto more = runTask(MonitoringPoint::loadDevicesFormMonitoringPoint(AssetId(kPier1), *client));
    ASSERT_EQ(more.size(), 2u) << "only devices feed a point";
    EXPECT_EQ(more[1].key, QString());
    // The values of the map are the field names, and repeats are dropped: x, x, y becomes x, y.
    EXPECT_EQ(more[1].fields, (QStringList {QStringLiteral("x"), QStringLiteral("y")}));
}

TEST_F(ProjectsTest, TheScheduleCopyOnThePlatform)
{
    const std::optional<MeasureSchedule> schedule
        = runTask(MeasureSchedulePlatform::queryByPlatform(*client, DeviceId(kDevice)));
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->trigger.type, MeasureScheduleTriggerType::interval);
    EXPECT_EQ(schedule->windows.size(), 1);
    EXPECT_EQ(sim.requests().back().path,
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kDevice + QStringLiteral("/values/attributes/SHARED_SCOPE"));
    EXPECT_EQ(sim.requests().back().rawQuery, "keys=measureSchedule");

    // The fixture keeps the second device's copy as JSON text.
    const std::optional<MeasureSchedule> fromText
        = runTask(MeasureSchedulePlatform::queryByPlatform(*client, DeviceId(kDevice2)));
    ASSERT_TRUE(fromText.has_value());
    EXPECT_EQ(fromText->trigger.type, MeasureScheduleTriggerType::times);
    // Removes the key itself, which tests a missing attribute rather than an empty value.
    // entityKey gives the key under which the store files an entity's attributes.
    sim.store()
        .attributes()[platformsim::SimStore::entityKey(QStringLiteral("DEVICE"), kDevice2).toStdString()]
                     ["SHARED_SCOPE"]
        .erase("measureSchedule");
    EXPECT_FALSE(runTask(MeasureSchedulePlatform::queryByPlatform(*client, DeviceId(kDevice2))).has_value());
    // Overwrites the second device's copy and reads it back in one go, so the cases below do not
    // depend on each other's order.
    const auto shared = [this](const Json& value) {
        sim.store().setAttribute(
            QStringLiteral("DEVICE"), kDevice2, QStringLiteral("SHARED_SCOPE"), "measureSchedule", value, 1);
        return runTask(MeasureSchedulePlatform::queryByPlatform(*client, DeviceId(kDevice2)));
    };
    // Broken text, a number and text holding an array all give none: a value that is not an object
    // counts as no schedule.
    EXPECT_FALSE(shared(Json("{not json")).has_value());
    EXPECT_FALSE(shared(Json(42)).has_value());
    EXPECT_FALSE(shared(Json("[1]")).has_value());
    // An object with a single member is enough for a schedule; the other members need not be
    // present.
    EXPECT_EQ(shared(Json(R"({"enabled": false})"))->enabled, false) << "JSON text holding the object";
    // Once the value is an object, a member of the wrong type raises instead of giving none, so a
    // damaged schedule is not mistaken for a missing one.
    EXPECT_THROW(shared(Json::parse(R"({"enabled": "no"})")), JsonReadError);
}
