// Saving monitoring points and moving devices between projects against the simulated
// platform: the order of the writes, and that a failure between two writes loses nothing
// and can be retried.
#include "projects_fixture.h"
#include "support/log_lines.h"

#include "ui/projects/logic/asset_device_list.h"
#include "ui/projects/logic/asset_point_list.h"
#include "ui/projects/logic/device_modify_model.h"
#include "ui/projects/logic/point_editor_rules.h"
#include "ui/projects/logic/point_save_model.h"

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// A device that starts in the tunnel project; the move test follows its Contains relation from
// there.
const QString kTunnelPlain = QStringLiteral("d2000000-0000-4000-8000-000000000004");

// The helpers read the simulated platform's store directly, so a test checks what the platform
// holds after a save and not what the saver reports about itself.
class PointSaveFlowTest : public ProjectsSimTest {
protected:
    // Relations of a type into an entity held by the simulated platform: "from id".
    QStringList relationsTo(const QString& to, const QString& type)
    {
        // Duplicates are kept, so comparing the result with a one-element list also proves that no
        // second relation of that type was written.
        QStringList out;
        for (const Json& relation : sim.store().relations()) {
            if (relation["to"]["id"] == toStdString(to) && relation["type"] == toStdString(type)) {
                out << toQString(relation["from"]["id"].get<std::string>());
            }
        }
        return out;
    }

    // A retry that created a second asset instead of using the first would raise this count to 2.
    int pointAssetsLabelled(const QString& label)
    {
        int count = 0;
        for (const Json& asset : sim.store().assets()) {
            // Each match adds 1, as the condition converts to a number. The default passed to
            // value() lets an asset without a label count as no match instead of raising an error.
            count += asset["type"] == "MonitoringPoint" && asset.value("label", std::string()) == toStdString(label);
        }
        return count;
    }

    // A complete form that passes the checks. The name and target id carry spaces on purpose: the
    // writes must hold "Portal North" and "R2".
    static PointSaveForm cameraForm()
    {
        PointSaveForm form;
        form.name = QStringLiteral(" Portal North ");
        form.markerX = 25.5;
        form.markerY = 40;
        // The flag is separate from the device id. The form check looks at the flag, so a form
        // with a blank id can still reach the saver, which has to stop it itself.
        form.deviceSelected = true;
        form.deviceId = kRingCamera;
        form.deviceType = QStringLiteral("M4R");
        form.deviceName = QStringLiteral("WY-M4R-0102");
        form.deviceLabel = QStringLiteral("Ring camera");
        form.qdx = true;
        form.targetId = QStringLiteral(" R2 ");
        form.metrics = {QStringLiteral("displacementX"), QStringLiteral("displacementY")};
        form.coordinateSystem = QStringLiteral("Global");
        form.changedThresholds = Json {{"displacementXAlertThreshold", 6}};
        return form;
    }
};

} // namespace

// One problem is reported at a time, in the order name, device, metrics, target. Each step below
// mends the problem just reported, so that the next one comes to light.
TEST(PointSaveRulesTest, formChecksComeInOrder)
{
    PointSaveForm form;
    // A name made of spaces counts as no name.
    form.name = QStringLiteral("  ");
    EXPECT_EQ(checkPointForm(form), PointFormProblem::noName);
    form.name = QStringLiteral("P");
    EXPECT_EQ(checkPointForm(form), PointFormProblem::noDevice);
    form.deviceSelected = true;
    // From here both the metrics and the target are missing, and the metrics are reported first.
    // The target is asked for because qdx is set.
    form.qdx = true;
    EXPECT_EQ(checkPointForm(form), PointFormProblem::noMetrics);
    form.metrics = {QStringLiteral("disp")};
    EXPECT_EQ(checkPointForm(form), PointFormProblem::noTarget);
    // The target id is optional: unset, as in the check before, and set but empty are both
    // reported as a missing target.
    form.targetId = QString();
    EXPECT_EQ(checkPointForm(form), PointFormProblem::noTarget);
    form.targetId = QStringLiteral("T1");
    EXPECT_EQ(checkPointForm(form), std::nullopt);
    form.targetId.reset();
    form.qdx = false;
    EXPECT_EQ(checkPointForm(form), std::nullopt) << "other devices need no target";
}

// The JSON is compared as dumped text, so these checks fix the order of the keys and the number
// format as well as the values.
TEST(PointSaveRulesTest, measuresInfoAndAttributesInTheirForms)
{
    PointSaveForm form;
    form.qdx = true;
    form.targetId = QStringLiteral(" T1 ");
    form.metrics = {QStringLiteral("dx"), QStringLiteral("dy")};
    form.coordinateSystem = QStringLiteral("Local");
    // With local coordinates the fields are a plain list of metric codes, and the trimmed target
    // id becomes the channel key.
    EXPECT_EQ(
        dumpJson(measuresInfo(form)), R"({"channel":{"key":"T1","fields":["dx","dy"],"prefix":"","separator":"."}})");
    form.coordinateSystem = QStringLiteral("Global");
    // With global coordinates the fields become an object: the key is the code with "3d" added and
    // the value is the code itself, so "dx" gives "dx3d":"dx".
    EXPECT_EQ(dumpJson(measuresInfo(form)),
        R"({"channel":{"key":"T1","fields":{"dx3d":"dx","dy3d":"dy"},"prefix":"","separator":"."}})");
    form.qdx = false;
    // Without qdx the binding moves under "device" and carries no key, although the form still
    // holds a target id and global coordinates.
    EXPECT_EQ(dumpJson(measuresInfo(form)), R"({"device":{"fields":["dx","dy"]}})");

    form.deviceType = QStringLiteral("GNSS");
    form.deviceName = QStringLiteral("G-1");
    // A threshold the user cleared is an empty text. It has to be written as such, since leaving
    // it out would keep the old value on the platform.
    form.changedThresholds = Json {{"dxAlarmThreshold", ""}};
    // The marker was not set and takes its default of 10.0 for both coordinates. The target is
    // written as an empty text because qdx is off, even though the form still holds " T1 ".
    EXPECT_EQ(dumpJson(pointAttributes(form)),
        R"({"floorPlanMarker":{"x":10.0,"y":10.0},"fields":["dx","dy"],"targetId":"","deviceProfileName":"GNSS",)"
        R"("deviceLabel":"","deviceName":"G-1","coordinateSystem":"Global","dxAlarmThreshold":""})");
}

// A new point is written as asset, Contains relation, attributes and then Measures relation. The
// saver remembers how far it came, so the second save must run on the same saver object.
TEST_F(PointSaveFlowTest, aNewPointIsRetriedOnItsOwnAssetAfterARefusedWrite)
{
    // No point id means a new point, and the empty last argument means that no device is bound
    // yet.
    PointSaver saver(platform(), AssetId(kTunnel), std::nullopt, QString());
    sim.setRefuseAttributeWrites(true);
    EXPECT_EQ(runTask(saver.save(cameraForm())), PointSaver::Outcome::refused);
    // The id is read through an optional right after this, so the test has to stop here if the
    // saver holds none.
    ASSERT_FALSE(saver.isNew()) << "the created asset is kept";
    const QString point = saver.pointId()->id();
    const QString attributes
        = QStringLiteral("POST /api/plugins/telemetry/ASSET/") + point + QStringLiteral("/attributes/SERVER_SCOPE");
    // The one relation written so far is the Contains relation to the project. The device binding
    // comes after the attributes, so a refusal leaves the point in its project but without a
    // device.
    EXPECT_EQ(
        writes(), (QStringList {QStringLiteral("POST /api/asset"), QStringLiteral("POST /api/relation"), attributes}));
    const Json asset = sim.requests()[0].json();
    EXPECT_EQ(asset["type"], "MonitoringPoint");
    EXPECT_EQ(asset["label"], "Portal North");
    // The typed name goes into the label; the asset's own name is generated and starts with "pt-".
    EXPECT_TRUE(QString::fromStdString(asset["name"].get<std::string>()).startsWith(QStringLiteral("pt-")));
    EXPECT_TRUE(relationsTo(point, QStringLiteral("Measures")).isEmpty());

    sim.setRefuseAttributeWrites(false);
    sim.clearRequests();
    EXPECT_EQ(runTask(saver.save(cameraForm())), PointSaver::Outcome::saved);
    // The retry posts the asset again, which updates the one already created. The single relation
    // now is the device binding, because the Contains relation stands from the first attempt.
    EXPECT_EQ(
        writes(), (QStringList {QStringLiteral("POST /api/asset"), attributes, QStringLiteral("POST /api/relation")}));
    EXPECT_EQ(pointAssetsLabelled(QStringLiteral("Portal North")), 1);
    EXPECT_EQ(relationsTo(point, QStringLiteral("Contains")), QStringList {kTunnel});
    EXPECT_EQ(relationsTo(point, QStringLiteral("Measures")), QStringList {kRingCamera});
    const Json written
        = sim.requestsTo(QStringLiteral("POST"),
                 QStringLiteral("/api/plugins/telemetry/ASSET/") + point + QStringLiteral("/attributes/SERVER_SCOPE"))
              .back()
              .json();
    // The marker coordinate 40 is written as 40.0 because coordinates are floating-point numbers,
    // while the changed threshold passes through as the whole number 6.
    EXPECT_EQ(dumpJson(written),
        R"({"floorPlanMarker":{"x":25.5,"y":40.0},"fields":["displacementX","displacementY"],"targetId":"R2",)"
        R"("deviceProfileName":"M4R","deviceLabel":"Ring camera","deviceName":"WY-M4R-0102",)"
        R"("coordinateSystem":"Global","displacementXAlertThreshold":6})");
}

// Between the two relation writes the point has two devices. The other order would leave it with
// none if the second write failed.
TEST_F(PointSaveFlowTest, aDeviceChangeBindsTheNewDeviceBeforeTheOldBindingGoes)
{
    ASSERT_EQ(relationsTo(kPortalEast, QStringLiteral("Measures")), QStringList {kPortalCamera});
    // The last argument is the device bound at the start; the saver needs it to know which binding
    // to remove once the new one stands.
    PointSaver saver(platform(), AssetId(kTunnel), AssetId(kPortalEast), kPortalCamera);
    // An edit writes no Contains relation, so the first relation request it sends is the new
    // device binding, and that is the one that fails here. A server error is thrown, unlike a
    // refused attribute write, which comes back as an outcome.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/relation"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(runTask(saver.save(cameraForm())), ThingsboardError);
    EXPECT_EQ(relationsTo(kPortalEast, QStringLiteral("Measures")), QStringList {kPortalCamera})
        << "the point keeps its device when the new binding fails";
    // The failed save must not have sent a delete, as that would have removed the binding still in
    // use.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/relation")).empty());

    sim.clearRequests();
    EXPECT_EQ(runTask(saver.save(cameraForm())), PointSaver::Outcome::saved);
    const QStringList done = writes();
    // The size is asserted before the entries are read by index, up to the fourth.
    ASSERT_EQ(done.size(), 4);
    EXPECT_EQ(done[0], QStringLiteral("POST /api/asset")) << "an edit saves the label only";
    EXPECT_EQ(done[2], QStringLiteral("POST /api/relation"));
    EXPECT_EQ(done[3], QStringLiteral("DELETE /api/relation"));
    EXPECT_EQ(relationsTo(kPortalEast, QStringLiteral("Measures")), QStringList {kRingCamera});
    EXPECT_EQ(relationsTo(kPortalEast, QStringLiteral("Contains")), QStringList {kTunnel}) << "no second Contains";
    EXPECT_EQ(pointAssetsLabelled(QStringLiteral("Portal North")), 1);
    // The saver has moved on to the new device, so a further save on the same object starts from
    // the ring camera and not from the device it was created with.
    EXPECT_EQ(saver.boundDeviceId(), kRingCamera);

    // The same device again replaces the binding and deletes nothing.
    sim.clearRequests();
    EXPECT_EQ(runTask(saver.save(cameraForm())), PointSaver::Outcome::saved);
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/relation")).empty());
}

TEST_F(PointSaveFlowTest, savingFailsClearlyWithoutADeviceIdOrAPoint)
{
    PointSaveForm form = cameraForm();
    // The device still counts as selected, so the form check would accept this form. The saver
    // raises the error before its first write, which keeps a half-made point off the platform.
    form.deviceId = QStringLiteral(" ");
    PointSaver saver(platform(), AssetId(kTunnel), std::nullopt, QString());
    EXPECT_THROW(runTask(saver.save(form)), std::runtime_error);
    EXPECT_TRUE(writes().isEmpty());

    // This id belongs to no asset in the store. An edit of a point that is gone must not create it
    // anew, so the save ends without a write.
    PointSaver gone(
        platform(), AssetId(kTunnel), AssetId(QStringLiteral("a2000000-0000-4000-8000-0000000000ff")), QString());
    // EXPECT_THROW checks the type of an exception but not its text, hence the explicit catch.
    // Without ADD_FAILURE a save that wrongly succeeds would pass unnoticed.
    try {
        runTask(gone.save(cameraForm()));
        ADD_FAILURE() << "a missing point must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Monitoring point does not exist");
    }
    EXPECT_TRUE(writes().isEmpty());
}

// Built on the point fixture for its relationsTo helper, which shows the project a device is in.
class DeviceModifyFlowTest : public PointSaveFlowTest { };

// The order is name, project, device id. The id is a separate argument because it comes from the
// page and not from the form.
TEST(DeviceModifyRulesTest, formChecksComeInOrder)
{
    EXPECT_EQ(checkDeviceModifyForm({QStringLiteral(" "), QStringLiteral("p"), {}}, QStringLiteral("d")),
        DeviceModifyProblem::noName);
    EXPECT_EQ(checkDeviceModifyForm({QStringLiteral("n"), QString(), {}}, QStringLiteral("d")),
        DeviceModifyProblem::noProject);
    EXPECT_EQ(checkDeviceModifyForm({QStringLiteral("n"), QStringLiteral("p"), {}}, QString()),
        DeviceModifyProblem::noDeviceId);
    EXPECT_EQ(checkDeviceModifyForm({QStringLiteral("n"), QStringLiteral("p"), {}}, QStringLiteral("d")), std::nullopt);
}

// One modifier goes through all the steps, so each save starts from the project the last
// successful one left: tunnel for the rename and the failed move, dam after the move.
TEST_F(DeviceModifyFlowTest, aRenameLeavesTheProjectAndAMoveCreatesBeforeItDeletes)
{
    const QString attributes = QStringLiteral("POST /api/plugins/telemetry/DEVICE/") + kTunnelPlain
        + QStringLiteral("/attributes/SERVER_SCOPE");
    DeviceModifier modifier(platform(), kTunnelPlain, kTunnel, false, std::nullopt);
    EXPECT_EQ(runTask(modifier.save({QStringLiteral(" Gate sensor "), kTunnel, {}})), DeviceModifier::Outcome::saved);
    EXPECT_EQ(writes(), QStringList {attributes}) << "a rename touches no relation";
    // The trimmed name is stored as the "deviceName" attribute; the device record itself is not
    // written.
    EXPECT_EQ(sim.requests().back().body, R"({"deviceName":"Gate sensor"})");

    // The new project's relation fails: the device stays in its project.
    sim.clearRequests();
    // The name is written before the relation, so it may already be stored when the move fails.
    // Sending it again in the retry does no harm, because it sets the same value.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/relation"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(runTask(modifier.save({QStringLiteral("Gate sensor"), kDam, {}})), ThingsboardError);
    EXPECT_EQ(relationsTo(kTunnelPlain, QStringLiteral("Contains")), QStringList {kTunnel});

    sim.clearRequests();
    EXPECT_EQ(runTask(modifier.save({QStringLiteral("Gate sensor"), kDam, {}})), DeviceModifier::Outcome::saved);
    // For the moment between the two relation writes the device is in both projects. Deleting
    // first would risk a device that belongs to no project.
    EXPECT_EQ(writes(),
        (QStringList {attributes, QStringLiteral("POST /api/relation"), QStringLiteral("DELETE /api/relation")}));
    EXPECT_EQ(relationsTo(kTunnelPlain, QStringLiteral("Contains")), QStringList {kDam});
    EXPECT_EQ(modifier.projectId(), kDam);

    sim.setRefuseAttributeWrites(true);
    sim.clearRequests();
    // The modifier now holds the dam project, so saving to the tunnel would be a move. The refused
    // name stops it before the relations, and the device stays where it is.
    EXPECT_EQ(runTask(modifier.save({QStringLiteral("Gate"), kTunnel, {}})), DeviceModifier::Outcome::refused);
    EXPECT_EQ(writes(), QStringList {attributes}) << "nothing follows a refused name";
}

class AssetDevicesFlowTest : public ProjectsSimTest { };

TEST_F(AssetDevicesFlowTest, aProjectsDevicesOnceEachNewestFirstWithTheirStates)
{
    // A second Contains relation from the project to the portal camera. The platform store accepts
    // it, so the loader has to drop the repeat; otherwise the list would have four entries.
    Json twice = Json::object();
    twice["from"] = platformsim::detail::idObject(QStringLiteral("ASSET"), kTunnel);
    twice["to"] = platformsim::detail::idObject(QStringLiteral("DEVICE"), kPortalCamera);
    twice["type"] = "Contains";
    twice["typeGroup"] = "COMMON";
    sim.store().relations().push_back(twice);

    const auto items = testsupport::runTask(loadProjectDevices(platform(), AssetId(kTunnel)));
    // The device without a "deviceId" attribute is not listed.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].deviceId, QStringLiteral("WY-M4D-0103"));
    EXPECT_EQ(items[0].displayName(), QStringLiteral("WY-M4D-0103"));
    EXPECT_EQ(items[1].displayName(), QStringLiteral("Ring camera"));
    EXPECT_TRUE(items[1].online) << "\"true\" as text is online";
    EXPECT_EQ(items[1].status, WyDeviceStatus::testing);
    EXPECT_EQ(items[2].deviceId, QStringLiteral("WY-M4R-0101"));
    EXPECT_EQ(items[2].status, WyDeviceStatus::measuring);
    EXPECT_EQ(items[2].deviceModel(), QStringLiteral("M4R"));

    // The search text is trimmed and compared without regard to case, so " RING " finds "Ring
    // camera".
    EXPECT_EQ(filterDevices(items, QStringLiteral(" RING ")).size(), 1u);
    EXPECT_EQ(filterDevices(items, QStringLiteral("m4")).size(), 2u) << "the model matches too";
    EXPECT_EQ(filterDevices(items, QString()).size(), 3u);
    // A creation time of 0 stands for an unknown time and shows a dash instead of a date in 1970.
    EXPECT_EQ(formatCreatedTime(0), QStringLiteral("-"));
    // The time is built in local time and formatted in local time, so the expected text does not
    // depend on the time zone of the machine.
    EXPECT_EQ(formatCreatedTime(QDateTime(QDate(2025, 1, 5), QTime(14, 3)).toMSecsSinceEpoch()),
        QStringLiteral("2025/01/05 14:03"));
}

TEST_F(AssetDevicesFlowTest, anUnreadableDeviceIsListedOfflineAndAFailedRelationQueryRaises)
{
    // A failed attribute read differs from a successful read without "deviceId": the failure keeps
    // the device in the list with safe defaults, while the missing attribute leaves it out.
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kPortalCamera + QStringLiteral("/values/attributes"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    const auto items = testsupport::runTask(loadProjectDevices(platform(), AssetId(kTunnel)));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].deviceId, QStringLiteral("WY-M4R-0101")) << "the platform name stands in";
    EXPECT_FALSE(items[2].online);
    EXPECT_EQ(items[2].status, WyDeviceStatus::idle);
    EXPECT_FALSE(items[2].deviceName.has_value());

    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // Without the relations there is nothing to list, and an empty result would look like a
    // project without devices, so the error goes to the caller.
    EXPECT_THROW(testsupport::runTask(loadProjectDevices(platform(), AssetId(kTunnel))), ThingsboardError);

    // Each start() makes the tokens before it out of date. A slow first load that ends after the
    // second can thus be told apart and dropped.
    LoadSequence sequence;
    const auto first = sequence.start();
    const auto second = sequence.start();
    EXPECT_FALSE(sequence.isCurrent(first)) << "an older load shows nothing";
    EXPECT_TRUE(sequence.isCurrent(second));
}

class PointEditorLoadTest : public ProjectsSimTest { };

TEST_F(PointEditorLoadTest, devicesOfferedHaveMetricsAndANameSortedByIt)
{
    // The M4D type is not among the types passed in, so a device of that type is not offered for a
    // point.
    const auto choices
        = testsupport::runTask(loadDeviceChoices(platform(), AssetId(kTunnel), {QStringLiteral("M4R"), "J3"}));
    QStringList shown;
    for (const auto& choice : choices) {
        shown << choice.displayName;
    }
    // The M4D device has no metrics; the unlabelled M4R one shows its record name.
    EXPECT_EQ(shown, (QStringList {"Portal camera", "Ring camera", "WY-M4R-0104"}));
    // The record name stands in for display alone; the label stays empty, so the two can still be
    // told apart.
    EXPECT_EQ(choices[2].label, QString());

    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // Unlike the project's device list, this loader answers a failed relation query with an empty
    // list and does not throw.
    EXPECT_TRUE(testsupport::runTask(loadDeviceChoices(platform(), AssetId(kTunnel), {"M4R"})).empty());
}

TEST_F(PointEditorLoadTest, anEditStartsFromTheStoredPlaceThresholdsAndBinding)
{
    // The stored target differs from the key in the binding on purpose, to show which of the two
    // the editor takes.
    sim.store().setAttribute(
        QStringLiteral("ASSET"), kPortalEast, QStringLiteral("SERVER_SCOPE"), "targetId", Json("OLD"), 1);
    // The threshold is stored as text with a trailing zero. The controller reads it as a number
    // and shows it as "4.5".
    sim.store().setAttribute(QStringLiteral("ASSET"), kPortalEast, QStringLiteral("SERVER_SCOPE"),
        "displacementXAlertThreshold", Json("4.50"), 1);
    // The targets are JSON inside a text value and stand in the order T2, T1. The result has T1
    // first, so the list is parsed and then sorted.
    sim.store().setAttribute(QStringLiteral("DEVICE"), kPortalCamera, QStringLiteral("SERVER_SCOPE"), "targets",
        Json(R"({"targets": [{"targetId": "T2"}, {"targetId": "T1"}]})"), 1);
    // The threshold keys depend on the metrics, so the caller names the ones to load with the
    // point.
    const QStringList keys {QStringLiteral("displacementXAlertThreshold")};
    const PointEditData data = testsupport::runTask(loadPointEditData(platform(), AssetId(kPortalEast), keys));
    EXPECT_EQ(data.marker, std::make_pair(30.0, 60.0));
    EXPECT_EQ(data.targetId, QStringLiteral("T1")) << "the binding's key wins over the stored target";
    EXPECT_EQ(data.coordinateSystem, QStringLiteral("Local"));
    EXPECT_EQ(data.previousDeviceId, kPortalCamera);
    ASSERT_TRUE(data.device.has_value());
    EXPECT_EQ(data.bindingFields, (QStringList {"displacementX", "displacementY"}));
    ThresholdSettingController thresholds(std::vector<ThresholdMetric> {{"displacementX", "displacementX"}});
    thresholds.applyAttributeEntries(data.entries);
    EXPECT_EQ(thresholds.text("displacementX", ThresholdLevel::alert), QStringLiteral("4.5"));

    const auto targets
        = testsupport::runTask(fetchDeviceTargets(platform(), kPortalCamera, QStringLiteral("WY-M4R-0101")));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].targetId, QStringLiteral("T1"));
    // A device without id, and a failed read, are logged by the device's name.
    EXPECT_TRUE(testsupport::runTask(fetchDeviceTargets(platform(), QString(), QStringLiteral(" Gate "))).empty());
    // Both failures return an empty list, which looks the same as a device without targets; the
    // log line tells them apart. The name is trimmed, so " Gate " appears as "Gate".
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("获取标靶失败：设备(Gate) id为空")));
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kPortalCamera + QStringLiteral("/values/attributes"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_TRUE(runTask(fetchDeviceTargets(platform(), kPortalCamera, QStringLiteral("WY-M4R-0101"))).empty());
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("获取设备(WY-M4R-0101)标靶列表失败: ")));

    // An unbound point has no device; a marker coordinate that is not a number fails the load.
    const PointEditData unbound = testsupport::runTask(loadPointEditData(platform(), AssetId(kShaft), {}));
    EXPECT_TRUE(unbound.previousDeviceId.isEmpty());
    EXPECT_FALSE(unbound.device.has_value());
    // Here x is text while y is a valid number. One bad coordinate fails the whole load, so the
    // editor does not open with a made-up place that a save would then store.
    sim.store().setAttribute(QStringLiteral("ASSET"), kShaft, QStringLiteral("SERVER_SCOPE"), "floorPlanMarker",
        Json {{"x", "left"}, {"y", 5}}, 2);
    EXPECT_THROW(testsupport::runTask(loadPointEditData(platform(), AssetId(kShaft), {})), JsonReadError);
}

TEST_F(AssetDevicesFlowTest, aProjectsPointsWithDeviceLabelsAndTargetKeys)
{
    // A dash stored as the label counts as no label, so the list goes on to the device's name.
    sim.store().setAttribute(
        QStringLiteral("ASSET"), kPortalWest, QStringLiteral("SERVER_SCOPE"), "deviceLabel", Json("-"), 1);
    const auto items = testsupport::runTask(loadProjectPoints(platform(), AssetId(kTunnel)));
    // The list is ordered by creation time, so the points are looked up by id and the checks do
    // not rely on their positions.
    std::map<QString, AssetPointItem> byId;
    for (const auto& item : items) {
        byId[item.point.id.id()] = item;
    }
    // Reading a missing id with byId[] would add an empty item, so the presence is checked first.
    ASSERT_EQ(byId.count(kPortalEast), 1u);
    EXPECT_EQ(byId[kPortalEast].targetKey, QStringLiteral("T1"));
    EXPECT_EQ(byId[kPortalWest].targetKey, QStringLiteral("R2")) << "binding information given as JSON text";
    EXPECT_EQ(byId[kPortalWest].deviceLabel, QStringLiteral("WY-J3-0102")) << "\"-\" takes the device's name";
    // The shaft point has no bound device, and both columns show a dash instead of an empty text.
    EXPECT_EQ(byId[kShaft].deviceLabel, QStringLiteral("-"));
    EXPECT_EQ(byId[kShaft].targetKey, QStringLiteral("-"));
    // Starting at 1 keeps i - 1 in range, and an empty list skips the loop. Equal creation times
    // are allowed.
    for (std::size_t i = 1; i < items.size(); ++i) {
        EXPECT_GE(items[i - 1].point.createdTime, items[i].point.createdTime) << "newest first";
    }
    EXPECT_EQ(filterPoints(items, QStringLiteral(" DISPLACEMENTY ")).size(), 1u) << "metric codes match too";
    // The target key is searched as well: "r2" finds the west portal point through its key "R2".
    EXPECT_EQ(filterPoints(items, QStringLiteral("r2")).size(), 1u);
    EXPECT_EQ(filterPoints(items, QString()).size(), items.size());
}

TEST_F(DeviceModifyFlowTest, theFirstLoadReadsProjectsAndDepartmentsApart)
{
    Device device;
    device.id = DeviceId(kTunnelPlain);
    device.name = QStringLiteral("WY-M4R-0104");
    // A name of spaces counts as missing and gives way to the name of the device record; any other
    // name is trimmed.
    EXPECT_EQ(initialDeviceName(QStringLiteral("  "), device), QStringLiteral("WY-M4R-0104"));
    EXPECT_EQ(initialDeviceName(QStringLiteral(" Gate "), device), QStringLiteral("Gate"));

    DeviceModifyChoices choices = testsupport::runTask(loadDeviceModifyChoices(*login, device));
    // The loop below compares neighbours and would pass on an empty list, so the list must hold
    // something first.
    ASSERT_FALSE(choices.projects.empty());
    EXPECT_FALSE(choices.projectsFailed);
    EXPECT_FALSE(choices.departmentsFailed);
    EXPECT_FALSE(choices.departments.empty()) << "the demo user is a platform administrator";
    for (std::size_t i = 1; i < choices.projects.size(); ++i) {
        EXPECT_LE(choices.projects[i - 1].name, choices.projects[i].name);
    }

    // The project read fails (the project stream ends quietly): the departments still
    // load; the department read fails: the projects stay.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    choices = testsupport::runTask(loadDeviceModifyChoices(*login, device));
    EXPECT_TRUE(choices.projects.empty());
    EXPECT_FALSE(choices.departments.empty());
    // The flag lets the page tell a failed read from a platform without departments, as the list
    // is empty in both cases.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/NopAuthDept__findPage"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    choices = testsupport::runTask(loadDeviceModifyChoices(*login, device));
    EXPECT_FALSE(choices.projects.empty());
    EXPECT_TRUE(choices.departmentsFailed);
    EXPECT_TRUE(choices.departments.empty());

    // Others than administrators get no department and send no department request.
    signInAs(QStringLiteral("viewer@example.com"));
    // The loads above were made as an administrator and did ask for departments. Their requests
    // are cleared so that the check below sees those of the viewer alone.
    sim.clearRequests();
    choices = testsupport::runTask(loadDeviceModifyChoices(*login, device));
    EXPECT_TRUE(choices.departments.empty());
    EXPECT_FALSE(choices.departmentId.has_value());
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/r/NopAuthDept__findPage")).empty());
    // The selection stays on the project the page was opened from.
    EXPECT_EQ(initialProjectSelection(kTunnel), kTunnel);
}
