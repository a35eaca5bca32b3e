// The projects area's loading and saving against the simulated platform: the marks of
// a floor plan, the card values, the stored places, the project editor's save order and
// failures, the floor-plan upload and the device binding.
#include "projects_fixture.h"

#include "platform/entity_query_service.h"
#include "ui/projects/logic/device_bind_model.h"
#include "ui/projects/logic/plan_marks.h"
#include "ui/projects/logic/project_editor_model.h"

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// Gives a reference into the mark, so the vector that holds the mark must outlive it. A mark of
// the other kind makes std::get throw, which fails the test instead of reading a wrong card.
const DeviceMarkInfo& deviceOf(const PlanMark& mark)
{
    return std::get<DeviceMarkInfo>(mark.info);
}

const PointMarkInfo& pointOf(const PlanMark& mark)
{
    return std::get<PointMarkInfo>(mark.info);
}

// The 64 x 48 size drawn here is what the upload test later expects back as the plan's width and
// height.
QByteArray pngBytes()
{
    return platformsim::PlatformSim::drawFloorPlan(64, 48, QStringLiteral("upload"));
}

} // namespace

class MarkFlowTest : public ProjectsSimTest { };

// The checks below address marks by index, so they rest on the order asserted first: three devices
// (01, 02, 04), then three points (11, 12, 14).
TEST_F(MarkFlowTest, AProjectsMarksInRelationOrderWithTheirCards)
{
    MarkLoader loader(platform());
    const std::vector<PlanMark> marks = runTask(loader.load(AssetId(kTunnel)));
    QStringList ids;
    for (const PlanMark& m : marks) {
        // The last two characters are enough to tell these entities apart: kPortalCamera gives
        // "01", kPortalEast gives "11".
        ids << m.entity.id().right(2);
    }
    EXPECT_EQ(ids, (QStringList {"01", "02", "04", "11", "12", "14"}))
        << "a place that is no object of numbers (a text coordinate, text that is no JSON) gives no mark";

    const DeviceMarkInfo& portal = deviceOf(marks[0]);
    EXPECT_EQ(marks[0].at, (MarkPosition {22.5, 35}));
    EXPECT_TRUE(portal.active);
    EXPECT_EQ(portal.deviceName, QStringLiteral("Portal camera"));
    EXPECT_EQ(portal.deviceId, QStringLiteral("WY-M4R-0101"));
    EXPECT_EQ(portal.entityId, kPortalCamera);
    EXPECT_EQ(portal.status, WyDeviceStatus::measuring);

    EXPECT_EQ(marks[1].at, (MarkPosition {68.25, 40})) << "a place stored as text";
    EXPECT_TRUE(deviceOf(marks[1]).active) << "\"true\" is online";
    EXPECT_EQ(deviceOf(marks[1]).status, WyDeviceStatus::testing);

    const DeviceMarkInfo& plain = deviceOf(marks[2]);
    EXPECT_FALSE(plain.active) << "1 is not online";
    EXPECT_EQ(plain.deviceName, QStringLiteral("WY-M4R-0104")) << "no name attribute, no label";
    EXPECT_EQ(plain.deviceId, QStringLiteral("WY-M4R-0104"));
    EXPECT_EQ(plain.model, QStringLiteral("M4R"));

    EXPECT_EQ(pointOf(marks[3]),
        (PointMarkInfo {QStringLiteral("Portal East"), QStringLiteral("Portal camera"), QStringLiteral("T1")}));
    EXPECT_EQ(pointOf(marks[4]),
        (PointMarkInfo {QStringLiteral("Portal West"), QStringLiteral("Ring camera"), QStringLiteral("R2")}))
        << "a binding stored as JSON text";
    // A point with nothing bound still gets its mark; both optional fields are empty, not set to
    // empty strings.
    EXPECT_EQ(pointOf(marks[5]), (PointMarkInfo {QStringLiteral("pt-rt-shaft"), std::nullopt, std::nullopt}));

    // The platform sends every binding as text: the same cards.
    sim.setRelationInfoAsText(true);
    const std::vector<PlanMark> again = runTask(loader.load(AssetId(kTunnel)));
    // Stops the test here if a mark was lost, since the next line indexes the fourth one.
    ASSERT_EQ(again.size(), marks.size());
    EXPECT_EQ(pointOf(again[3]).key, QStringLiteral("T1"));
}

TEST_F(MarkFlowTest, AFailingEntityDropsOnlyItselfAndAFailedRelationQueryFailsTheLoad)
{
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/device/") + kPortalCamera,
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    MarkLoader loader(platform());
    const std::vector<PlanMark> marks = runTask(loader.load(AssetId(kTunnel)));
    // One of the six marks is gone and the rest close up in their old order, so the ring camera
    // moves from index 1 to index 0.
    EXPECT_EQ(marks.size(), 5u);
    EXPECT_EQ(marks[0].entity.id(), kRingCamera);
    // The load itself reports nothing about the dropped entity to its caller; the log entry with
    // the entity's id is the trace checked here.
    EXPECT_TRUE(logged(QStringLiteral("加载点位 DeviceId {id: ") + kPortalCamera + QStringLiteral("} 失败: ")));

    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // Without the relations there is no list of entities to go through, so this failure reaches
    // the caller as an exception instead of an empty plan.
    EXPECT_THROW(runTask(loader.load(AssetId(kTunnel))), ThingsboardError);
}

TEST_F(MarkFlowTest, EntitiesAreReadSideBySideWithinTheLimit)
{
    // 40 more points, each with a place and a bound device.
    for (int i = 0; i < 40; ++i) {
        // The index is padded with zeros to 12 digits, which keeps the id in UUID form: 7 gives a
        // last group of 000000000007.
        const QString id = QStringLiteral("a3100000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        Json asset = Json::object();
        asset["id"] = platformsim::detail::idObject(QStringLiteral("ASSET"), id);
        asset["name"] = QStringLiteral("pt-%1").arg(i).toStdString();
        asset["type"] = "MonitoringPoint";
        asset["tenantId"] = platformsim::detail::idObject(QStringLiteral("TENANT"), sim.store().tenantId());
        asset["createdTime"] = 1735689600000;
        sim.store().assets().push_back(asset);
        Json relation = Json::object();
        // The relations are appended in the order of i, and that is the order the loaded marks
        // must come back in.
        relation["from"] = platformsim::detail::idObject(QStringLiteral("ASSET"), kSlope);
        relation["to"] = asset["id"];
        relation["type"] = "Contains";
        relation["typeGroup"] = "COMMON";
        sim.store().relations().push_back(relation);
        Json place = Json::object();
        // x carries the index, so a mark's place later tells which asset it came from.
        place["x"] = i;
        place["y"] = 50;
        sim.store().setAttribute(
            QStringLiteral("ASSET"), id, QStringLiteral("SERVER_SCOPE"), "floorPlanMarker", place, 1);
    }
    // Holds each reply back so that requests overlap. With instant replies the peak could stay at
    // one even for a loader that works side by side.
    sim.setRequestDelay(15);
    // Drops the peak left by the sign-in and earlier requests, so the figure read below belongs to
    // this load alone.
    sim.http().resetMaxInFlight();
    MarkLoader loader(platform(), 8);
    const std::vector<PlanMark> marks = runTask(loader.load(AssetId(kSlope)));
    ASSERT_EQ(marks.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(marks[static_cast<std::size_t>(i)].at.x, i) << "the relations' order is kept";
    }
    // Two bounds are needed: the upper one holds the loader to the limit of 8 passed to it, the
    // lower one fails a loader that sends its requests one after another.
    EXPECT_LE(sim.http().maxInFlight(), 8);
    EXPECT_GT(sim.http().maxInFlight(), 1);
}

TEST_F(MarkFlowTest, CardValuesAndStoredPlaces)
{
    // The keys and the values are kept apart: a key stays listed while it has no reading, and is
    // then absent from the map instead of standing there as zero.
    const PointLatestValues east = runTask(loadLatestValues(&platform(), AssetId(kPortalEast)));
    EXPECT_EQ(east.keys, (QStringList {"displacementX", "displacementY"}));
    EXPECT_EQ(east.values.at(QStringLiteral("displacementX")), 1.2345);
    EXPECT_EQ(east.values.count(QStringLiteral("displacementY")), 0u) << "no value yet: shown as --";
    const PointLatestValues west = runTask(loadLatestValues(&platform(), AssetId(kPortalWest)));
    EXPECT_EQ(west.keys, QStringList {"displacementX"}) << "a plain text field is the one key";
    EXPECT_EQ(west.values.at(QStringLiteral("displacementX")), 0.75) << "a value sent as text";
    EXPECT_TRUE(runTask(loadLatestValues(&platform(), AssetId(kShaft))).keys.isEmpty());

    PlanMark moved;
    // The card information is left at its default; saving a place needs the entity and the
    // position and nothing else.
    moved.entity = AssetId(kPortalEast);
    moved.at = {31, 60.5};
    EXPECT_TRUE(runTask(saveMarkPosition(&platform(), moved)));
    const auto posted = sim.requestsTo(QStringLiteral("POST"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kPortalEast + QStringLiteral("/attributes/SERVER_SCOPE"));
    ASSERT_EQ(posted.size(), 1u);
    // Compared as text, because a JSON comparison would treat 31 and 31.0 as equal and miss the
    // whole number given above being written as an integer.
    EXPECT_EQ(posted[0].body, R"({"floorPlanMarker":{"x":31.0,"y":60.5}})") << "both as reals";

    sim.setRefuseAttributeWrites(true);
    EXPECT_FALSE(runTask(saveMarkPosition(&platform(), moved))) << "a refused write is a failure";
}

class ProjectEditorFlowTest : public ProjectsSimTest { };

// Saving takes two steps, and the second can fail after the first has taken effect. The editor
// must then remember the created asset, or each retry would leave another one behind.
TEST_F(ProjectEditorFlowTest, ANewProjectIsAnAssetThenItsAttributesAndARetryReusesTheAsset)
{
    signInAs(QStringLiteral("viewer@example.com")); // no platform administrator
    // Signing in sends requests of its own, which would otherwise be counted among the editor's.
    sim.clearRequests();
    ProjectEditor editor(*login, std::nullopt);
    const ProjectEditor::Loaded loaded = runTask(editor.load());
    EXPECT_EQ(loaded.outcome, ProjectEditor::Loaded::Outcome::loaded);
    EXPECT_TRUE(editor.asset().name.startsWith(QStringLiteral("mp-")));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/r/NopAuthDept__findPage")).size(), 0u)
        << "no department request for others than platform administrators";

    ProjectForm form;
    // The spaces around the name and the code are there to be trimmed: the asset's label becomes
    // "Canal Lock" and the stored code "CL-9".
    form.name = QStringLiteral("  Canal Lock  ");
    form.code = QStringLiteral(" CL-9 ");
    form.monitoringType = QStringLiteral("WHARF");
    // Refuses the attributes but not the asset, which stops the save halfway.
    sim.setRefuseAttributeWrites(true);
    EXPECT_EQ(runTask(editor.save(form)).outcome, ProjectEditor::Saved::Outcome::refused);
    // Must hold before going on, as the next line dereferences the asset's optional id.
    ASSERT_FALSE(editor.isNew()) << "the created asset is kept";
    const QString assetId = editor.asset().id->id();
    const QString attributes
        = QStringLiteral("POST /api/plugins/telemetry/ASSET/") + assetId + QStringLiteral("/attributes/SERVER_SCOPE");
    // The asset has to come first, since the address of the attribute write contains the id the
    // platform gives it.
    EXPECT_EQ(writes(), (QStringList {QStringLiteral("POST /api/asset"), attributes}));
    // The first request is the asset's creation only as long as loading a new project sends
    // nothing for this user; a read added there would shift the index.
    const Json asset = sim.requests()[0].json();
    EXPECT_EQ(asset["type"], "MonitoringProject");
    EXPECT_EQ(asset["label"], "Canal Lock");
    // A body without an id asks the platform to create an asset; with one, as in the renaming
    // test, it updates that asset.
    EXPECT_FALSE(asset.contains("id"));

    sim.setRefuseAttributeWrites(false);
    sim.clearRequests();
    EXPECT_EQ(runTask(editor.save(form)).outcome, ProjectEditor::Saved::Outcome::saved);
    EXPECT_EQ(writes(), QStringList {attributes}) << "the retry writes to the same asset";
    // Fields left blank are sent as empty text or an empty list, not omitted. The body is compared
    // as text, so the order of the keys counts too.
    EXPECT_EQ(sim.requests().back().body,
        R"({"monitoringType":"WHARF","projectCode":"CL-9","location":"","floorPlans":[],"manager":"",)"
        R"("managerPhone":"","description":""})");
}

TEST_F(ProjectEditorFlowTest, EditingRenamesBeforeTheAttributesAndMovesTheDepartmentOnlyWhenChanged)
{
    ProjectEditor editor(*login, AssetId(kDam));
    // Not const: the loaded form is edited and saved twice below, so the second save starts from
    // the values of the first.
    ProjectEditor::Loaded loaded = runTask(editor.load());
    ASSERT_EQ(loaded.outcome, ProjectEditor::Loaded::Outcome::loaded);
    EXPECT_TRUE(editor.canAssignCustomer());
    EXPECT_EQ(loaded.form.name, QStringLiteral("Harbour Dam"));
    EXPECT_EQ(loaded.form.monitoringType, QStringLiteral("DAM")) << "a Chinese label reads as its code";
    ASSERT_EQ(loaded.form.floorPlans.size(), 1u) << "plans stored as JSON text";
    EXPECT_FALSE(loaded.departments.empty()) << "the demo user is a platform administrator";

    sim.clearRequests();
    loaded.form.manager = QStringLiteral("New Manager");
    EXPECT_EQ(runTask(editor.save(loaded.form)).outcome, ProjectEditor::Saved::Outcome::saved);
    EXPECT_EQ(writes().size(), 1u) << "only the attributes: the name did not change, nor the department";

    sim.clearRequests();
    // Changing both the name and the department brings in all three writes, in this order: asset,
    // attributes, department.
    loaded.form.name = QStringLiteral("Harbour Dam East");
    loaded.form.departmentId = QStringLiteral("3");
    EXPECT_EQ(runTask(editor.save(loaded.form)).outcome, ProjectEditor::Saved::Outcome::saved);
    EXPECT_EQ(writes(),
        (QStringList {QStringLiteral("POST /api/asset"),
            QStringLiteral("POST /api/plugins/telemetry/ASSET/") + kDam + QStringLiteral("/attributes/SERVER_SCOPE"),
            QStringLiteral("POST /r/QorTbResourceRef__batchAssignByTbEntityId")}));
    // The id in the body makes this a rename of the existing asset and not a second project.
    EXPECT_EQ(sim.requests()[0].json()["id"]["id"], kDam.toStdString());

    // A missing asset: nothing else is read.
    sim.clearRequests();
    // No asset has this id. The load reports that as an outcome of its own, without throwing,
    // after the single request that found it out.
    ProjectEditor missing(*login, AssetId(QStringLiteral("a1000000-0000-4000-8000-00000000dead")));
    EXPECT_EQ(runTask(missing.load()).outcome, ProjectEditor::Loaded::Outcome::missing);
    EXPECT_EQ(sim.requests().size(), 1u);
}

TEST_F(ProjectEditorFlowTest, TheFloorPlanUploadAndItsFailure)
{
    ProjectEditor editor(*login, std::nullopt);
    runTask(editor.load());
    const QByteArray png = pngBytes();
    // The plan is named after the trimmed project name, not after the file, and its size is taken
    // from the image.
    const FloorPlan plan
        = runTask(editor.uploadFloorPlan(QStringLiteral("/tmp/site.png"), png, QStringLiteral("Lock ")));
    EXPECT_EQ(plan.name, QStringLiteral("Lock 平面图"));
    EXPECT_EQ(plan.imageWidth, 64);
    EXPECT_EQ(plan.imageHeight, 48);
    ASSERT_TRUE(plan.publicLink);
    // The last segment of the public link is the key under which the simulator keeps the upload,
    // so the stored bytes can be compared with those sent.
    EXPECT_EQ(sim.uploadedImages().value(plan.publicLink->section(QLatin1Char('/'), -1)), png);
    EXPECT_TRUE(sim.requests().back().header("Content-Type").startsWith("multipart/form-data; boundary="));

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/image"),
        SimResponse::platformError(413, QStringLiteral("too large"), 31));
    // A failed upload throws, unlike refused attributes, which the save reports as an outcome.
    EXPECT_THROW(runTask(editor.uploadFloorPlan(QStringLiteral("site.png"), png, QString())), ThingsboardError);
}

class DeviceBindFlowTest : public ProjectsSimTest { };

TEST_F(DeviceBindFlowTest, DevicesOfATypeByPagesAndTheBindOrder)
{
    const std::vector<BindChoice> j3
        = runTask(loadBindChoices(&platform().getEntityQueryService(), QStringLiteral("J3"), [] { return true; }));
    QStringList names;
    for (const BindChoice& c : j3) {
        names << c.name;
    }
    EXPECT_EQ(names, (QStringList {"WY-J3-0102", "WY-J3-0201", "WY-J3-0202"})) << "nameless devices are left out";

    // With 50 devices to a page, 120 need three queries: 50, 50 and 20, on pages 0, 1 and 2.
    for (int i = 0; i < 120; ++i) {
        Json device = Json::object();
        device["id"] = platformsim::detail::idObject(QStringLiteral("DEVICE"), platformsim::SimStore::newUuid());
        // Three digits with leading zeros make the order by name the same as the order by number.
        device["name"] = QStringLiteral("X9-%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        device["type"] = "X9";
        sim.store().devices().push_back(device);
    }
    sim.clearRequests();
    EXPECT_EQ(
        runTask(loadBindChoices(&platform().getEntityQueryService(), QStringLiteral("X9"), [] { return true; })).size(),
        120u);
    const auto queries = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"));
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(queries[2].json()["pageLink"]["page"], 2);
    EXPECT_EQ(dumpJson(queries[0].json()["pageLink"]),
        R"({"pageSize":50,"page":0,"sortOrder":{"key":{"type":"ENTITY_FIELD","key":"name"},"direction":"ASC"},"dynamic":false})");
    EXPECT_EQ(dumpJson(queries[0].json()["entityFilter"]), R"({"type":"deviceType","deviceTypes":["X9"]})");

    sim.clearRequests();
    // Binding writes the relation to the project first and the device's place on the plan second.
    EXPECT_TRUE(runTask(bindDeviceToProject(&platform(), AssetId(kSlope), DeviceId(kGateCamera), {12.5, 40})));
    EXPECT_EQ(writes(),
        (QStringList {QStringLiteral("POST /api/relation"),
            QStringLiteral("POST /api/plugins/telemetry/DEVICE/") + kGateCamera
                + QStringLiteral("/attributes/SERVER_SCOPE")}));
    EXPECT_EQ(sim.requests().back().body, R"({"floorPlanMarker":{"x":12.5,"y":40.0}})");

    sim.setRefuseAttributeWrites(true);
    sim.clearRequests();
    // False therefore does not mean that nothing was written: the two writes are not undone
    // together, and the device stays related to the project without its new place.
    EXPECT_FALSE(runTask(bindDeviceToProject(&platform(), AssetId(kSlope), DeviceId(kPlainDevice), {10, 10})));
    EXPECT_EQ(writes().size(), 2u) << "the relation stays written";
}
