// The fusion pairings against the simulated platform: loading in both directions with
// peers that are assets, missing or unnamed and parameters that do not read; the
// devices' "targets" attributes; the save, the removal and the calibration.
#include "projects_fixture.h"

#include "platform/thingsboard_error.h"
#include "ui/projects/logic/fusion_loader.h"

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// These ids have to match the fusion seed that SetUp merges, since the tests look up devices,
// peers and request paths by them.
const QString kNorth = QStringLiteral("f3000000-0000-4000-8000-000000000001");
const QString kSouth = QStringLiteral("f3000000-0000-4000-8000-000000000002");
const QString kWest = QStringLiteral("f3000000-0000-4000-8000-000000000003");
const QString kUnnamed = QStringLiteral("f3000000-0000-4000-8000-000000000004");
// The seed has a pairing that points at this id, but no device answers to it, so it serves as the
// deleted peer.
const QString kGone = QStringLiteral("f3000000-0000-4000-8000-000000000009");

} // namespace

class FusionFlowTest : public ProjectsSimTest {
protected:
    // The base set-up runs first because the seed is merged into the simulator it prepares. A seed
    // that cannot be opened is a fatal failure here, and the test body is then not run.
    void SetUp() override
    {
        ProjectsSimTest::SetUp();
        QFile seed(QStringLiteral(WY_PLATFORM_SIM_FUSION_SEED));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        sim.mergeFixture(parseJson(seed.readAll()));
        // This comes last, so the request counts in the tests start at zero whatever the set-up
        // sent.
        sim.clearRequests();
    }

    // Runs the coroutine to its end and returns the result. Each call makes a new loader, so
    // nothing one load remembers can reach the next. "Me" is the name given to the open device,
    // and "Unknown Device" stands in for a peer whose name cannot be had.
    std::vector<FusionItem> load(const QString& id)
    {
        FusionLoader loader(platform());
        return runTask(loader.load(id, QStringLiteral("Me"), QStringLiteral("Unknown Device")));
    }
};

TEST_F(FusionFlowTest, BothDirectionsMasterSideFirstBetweenDevicesOnly)
{
    // The leading blank must be trimmed: the ids below are compared with the plain kNorth.
    const std::vector<FusionItem> items = load(QStringLiteral(" ") + kNorth);
    // Three pairings with North as master come first, then two with it as slave. The size is
    // asserted because the checks below index into the list.
    ASSERT_EQ(items.size(), 5u);

    // As master: towards South (parameters as an object), a deleted and an unnamed peer.
    EXPECT_EQ(items[0].masterName, "Me");
    EXPECT_EQ(items[0].slaveName, "Fusion South");
    EXPECT_EQ(items[0].data.masterId, kNorth);
    EXPECT_EQ(items[0].data.slaveId, kSouth);
    EXPECT_EQ(items[0].data.deviceDistance, 8.5);
    EXPECT_EQ(items[0].data.aggWindow, 2000);
    EXPECT_EQ(items[0].targetKeys, (QStringList {"K1", "K3"}));
    ASSERT_EQ(items[0].data.pairs.size(), 2u);
    EXPECT_EQ(items[0].data.pairs[0].peerTargetKey, "K2");
    EXPECT_TRUE(items[0].data.pairs[0].isCalibrated()); // six coefficients
    // The direction is optional, so this tells a stored true from a value that was not set.
    EXPECT_EQ(items[0].data.pairs[0].invertXDirection, std::optional<bool>(true));
    EXPECT_EQ(items[0].data.pairs[1].peerTargetKey, "K3");
    EXPECT_FALSE(items[0].data.pairs[1].isCalibrated()); // five

    // A peer that cannot be named keeps its pairing and its id in the list; only the name is
    // replaced.
    EXPECT_EQ(items[1].slaveName, "Unknown Device");
    EXPECT_EQ(items[1].data.slaveId, kGone);
    EXPECT_EQ(items[1].data.aggWindow, 3000); // parameters without a distance do not read
    // Unreadable parameters do not drop the pairing or fail the load. It stays with default data
    // and no target keys, and the reason goes to the log.
    EXPECT_TRUE(items[1].targetKeys.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("解析融合配置失败(master): ")));
    EXPECT_EQ(items[2].slaveName, "Unknown Device");
    // The whole structure is compared: the result equals what dataOf builds when it gets the two
    // ids and no parameters.
    EXPECT_EQ(items[2].data, fusion::dataOf(kNorth, kUnnamed, std::nullopt));

    // As slave: from West (parameters as text), from South (a non-numeric distance).
    EXPECT_EQ(items[3].masterName, "Fusion West");
    EXPECT_EQ(items[3].slaveName, "Me");
    EXPECT_EQ(items[3].data.masterId, kWest);
    EXPECT_EQ(items[3].data.slaveId, kNorth);
    EXPECT_EQ(items[3].data.heightDiff, -1.25);
    // There are two pairs but one key, so targetKeys does not hold one entry for each pair and
    // must not be indexed alongside pairs.
    EXPECT_EQ(items[3].targetKeys, QStringList {"S1"});
    ASSERT_EQ(items[3].data.pairs.size(), 2u);
    EXPECT_EQ(items[3].data.pairs[0].peerTargetKey, "A");
    EXPECT_EQ(items[3].data.pairs[1].peerTargetKey, "B");
    EXPECT_EQ(items[4].masterName, "Fusion South");
    EXPECT_TRUE(items[4].data.pairs.empty());
    EXPECT_TRUE(logged(QStringLiteral("解析融合配置失败(slave): ")));

    // South is peer on both sides but read once; the asset is never read.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/device/") + kSouth).size(), 1u);
    // One query for each direction.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/relations")).size(), 2u);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(FusionFlowTest, TextParametersWhenThePlatformSendsText)
{
    // The first test reads North's master side from an object. Here the same parameters arrive as
    // text, and one pairing from each direction must come out the same.
    sim.setRelationInfoAsText(true);
    const std::vector<FusionItem> items = load(kNorth);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].targetKeys, (QStringList {"K1", "K3"}));
    EXPECT_EQ(items[3].targetKeys, QStringList {"S1"});
}

TEST_F(FusionFlowTest, NoPlatformIdOrAFailedQuery)
{
    // An id of blanks is empty once trimmed, so the load ends before it sends a request.
    EXPECT_TRUE(load(QStringLiteral("  ")).empty());
    EXPECT_TRUE(sim.requests().empty());

    // The peer read failing names the peer unknown and logs it.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/device/") + kWest,
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    const std::vector<FusionItem> items = load(kNorth);
    ASSERT_EQ(items.size(), 5u);
    // A failed peer read costs only the name; the count above stays at five. A failed relation
    // query, below, is thrown to the caller instead.
    EXPECT_EQ(items[3].masterName, "Unknown Device");
    EXPECT_TRUE(logged(QStringLiteral("加载融合设备 ") + kWest + QStringLiteral(" 失败: ")));

    // A failing relation query (whichever of the two) fails the load.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(load(kNorth), ThingsboardError);
}

TEST_F(FusionFlowTest, TargetsOfTheThreeForms)
{
    FusionLoader loader(platform());
    const std::vector<fusion::TargetOption> north = runTask(loader.loadTargets(kNorth));
    // The keys are in text order, not number order: "7" comes before the letters, and "T10" before
    // "T2" because '1' sorts before '2'.
    EXPECT_EQ(north, (std::vector<fusion::TargetOption> {{"7", 4, 0}, {"T10", 9, 0}, {"T2", 13, 1}}));
    EXPECT_EQ(runTask(loader.loadTargets(kSouth)), (std::vector<fusion::TargetOption> {{"P1", 11, 0}}));
    EXPECT_EQ(runTask(loader.loadTargets(kWest)), (std::vector<fusion::TargetOption> {{"W1", 7, 0}}));

    // Without this, a message from an earlier call could satisfy the log checks below.
    clearLogs();
    // An attribute that does not parse gives an empty list and a parse message. A failed request,
    // further down, also gives an empty list but logs a load message, so the log is what tells the
    // two apart.
    EXPECT_TRUE(runTask(loader.loadTargets(kUnnamed)).empty());
    EXPECT_TRUE(logged(QStringLiteral("解析设备标靶失败(deviceUuid=") + kUnnamed));
    EXPECT_TRUE(runTask(loader.loadTargets(kGone)).empty());
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/DEVICE/") + kNorth + QStringLiteral("/values/attributes"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // This same loader read North's targets successfully above, so an empty result also shows that
    // they are fetched again rather than remembered.
    EXPECT_TRUE(runTask(loader.loadTargets(kNorth)).empty());
    EXPECT_TRUE(logged(QStringLiteral("加载设备标靶失败(deviceUuid=") + kNorth));
}

TEST_F(FusionFlowTest, SavedRelationReadsBackAndIsReplacedAndRemoved)
{
    FusionData data;
    data.masterId = kWest;
    data.slaveId = kSouth;
    data.deviceDistance = 7;
    data.heightDiff = 0.5;
    data.aggWindow = 1500;
    FusionPair pair;
    pair.targetKey = "W1";
    pair.peerTargetKey = "P1";
    // These are the distances the seed gives for W1 and P1, as the targets test reads them: 7 and
    // 11.
    pair.c1TD = 7;
    pair.c2TD = 11;
    pair.rotationAxisXAngle = 33.9;
    pair.clockwise = false;
    data.pairs = {pair};

    FusionLoader loader(platform());
    runTask(loader.save(data));
    // Saving takes one request; nothing is read or deleted through a separate write first.
    EXPECT_EQ(writes(), QStringList {"POST /api/relation"});
    const Json sent = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/relation")).front().json();
    EXPECT_EQ(sent["type"], "3D_Fusion");
    EXPECT_EQ(sent["typeGroup"], "COMMON");
    EXPECT_EQ(sent["from"]["entityType"], "DEVICE");
    EXPECT_EQ(sent["to"]["id"], kSouth.toStdString());
    ASSERT_TRUE(sent["additionalInfo"].is_object());
    // The angle loses its fraction and is not rounded: 33.9 goes out as 33, where rounding would
    // give 34.
    EXPECT_EQ(sent["additionalInfo"]["pairs"][0]["rotationAxisXAngle"], 33.0);
    // The field name is built from the peer's target key and a suffix, "P1" and ".dy".
    EXPECT_EQ(sent["additionalInfo"]["pairs"][0]["peerYField"], "P1.dy");

    // Read from the slave's side. South has other pairings too, so the new one is found by its
    // master and not by position.
    std::vector<FusionItem> items = load(kSouth);
    auto fromWest
        = std::find_if(items.begin(), items.end(), [](const FusionItem& i) { return i.data.masterId == kWest; });
    ASSERT_NE(fromWest, items.end());
    // Apart from the cut angle, every value must come back as it was saved.
    FusionData expected = data;
    expected.pairs[0].rotationAxisXAngle = 33;
    EXPECT_EQ(fromWest->data, expected);

    // Saving again replaces the relation of the two devices.
    data.aggWindow = 900;
    runTask(loader.save(data));
    // Assigning to items invalidates fromWest, so it must not be used from here on.
    items = load(kSouth);
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const FusionItem& i) { return i.data.masterId == kWest; }), 1);

    runTask(loader.remove(kWest, kSouth));
    items = load(kSouth);
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](const FusionItem& i) { return i.data.masterId == kWest; }), 0);
    // Removing is not repeatable: with the relation gone, the platform's error reaches the caller.
    EXPECT_THROW(runTask(loader.remove(kWest, kSouth)), ThingsboardError);

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/relation"),
        SimResponse::platformError(400, QStringLiteral("refused"), 31));
    EXPECT_THROW(runTask(loader.save(data)), ThingsboardError);
}

TEST_F(FusionFlowTest, CalibrationSentOrRefused)
{
    FusionLoader loader(platform());
    const QString path = QStringLiteral("/api/plugins/telemetry/DEVICE/") + kNorth + QStringLiteral("/timeseries/ANY");
    EXPECT_TRUE(runTask(loader.calibrate(kNorth)));
    ASSERT_EQ(sim.requestsTo(QStringLiteral("POST"), path).size(), 1u);
    // The whole body is compared, so an additional key would fail the test as well.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), path).front().json(),
        parseJson(std::string(R"({"calibrate3D": true})")));

    sim.failNext(QStringLiteral("POST"), path, SimResponse::platformError(400, QStringLiteral("refused"), 31));
    // A refusal comes back as false and not as an exception, unlike save and remove.
    EXPECT_FALSE(runTask(loader.calibrate(kNorth)));
}

TEST_F(FusionFlowTest, DeviceOptionsTheOpenDeviceAndExactModelCodes)
{
    FusionLoader loader(platform());
    // South's type is a model code in other letter case: offered only as the open device.
    std::vector<FusionDeviceOption> options = runTask(loader.loadDeviceOptions(kSouth, {}));
    // It captures options by reference, so after each new assignment below it searches the new
    // list.
    const auto has = [&options](const QString& id) {
        return std::any_of(options.begin(), options.end(), [&id](const FusionDeviceOption& o) { return o.id == id; });
    };
    EXPECT_TRUE(has(kSouth));
    EXPECT_TRUE(has(kNorth));
    EXPECT_TRUE(has(kWest));
    EXPECT_FALSE(has(kUnnamed));
    EXPECT_TRUE(has(kPortalCamera));
    // Starting at 1 keeps the look back at i - 1 in range and skips a list of one or none. Names
    // are compared in lower case, and equal names may follow each other.
    for (std::size_t i = 1; i < options.size(); ++i) {
        EXPECT_LE(options[i - 1].name.toLower(), options[i].name.toLower());
    }
    options = runTask(loader.loadDeviceOptions(kNorth, {}));
    // With North open, South has to pass the model code filter, and its letter case fails it.
    EXPECT_FALSE(has(kSouth));
    EXPECT_TRUE(has(kNorth));

    // A failed read of the open device is logged and the list still loads.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/device/") + kSouth,
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    options = runTask(loader.loadDeviceOptions(kSouth, {}));
    // Only the read of the open device could have brought South in, so it is missing when that
    // read fails.
    EXPECT_FALSE(has(kSouth));
    EXPECT_TRUE(has(kNorth));
    EXPECT_TRUE(logged(QStringLiteral("加载当前设备失败(deviceUuid=") + kSouth));

    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // Without the list itself there is nothing to offer, so this failure is thrown.
    EXPECT_THROW(runTask(loader.loadDeviceOptions(kSouth, {})), ThingsboardError);
}

TEST_F(FusionFlowTest, DeviceOptionsPageByPageWhileWanted)
{
    Json devices = Json::array();
    // Sixty is more than one page of 50, so a second request is needed.
    for (int i = 0; i < 60; ++i) {
        Json device = Json::object();
        device["id"]["id"]
            = QStringLiteral("f3100000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
        device["id"]["entityType"] = "DEVICE";
        device["createdTime"] = 1735689700000 + i;
        device["name"] = QStringLiteral("Bulk %1").arg(i, 2, 10, QLatin1Char('0')).toStdString();
        // The type has to be a model code the loader accepts, or the filter would drop these
        // devices and the count below would fail.
        device["type"] = "M3";
        devices.push_back(device);
    }
    Json fixture = Json::object();
    fixture["devices"] = devices;
    sim.mergeFixture(fixture);
    const QString find = QStringLiteral("/api/entitiesQuery/find");

    FusionLoader loader(platform());
    // The 60 added here plus North, West and the portal camera make 63. South is left out because
    // no device is open.
    EXPECT_GE(runTask(loader.loadDeviceOptions(QString(), {})).size(), 63u);
    const std::vector<platformsim::SimRequest> pages = sim.requestsTo(QStringLiteral("POST"), find);
    ASSERT_GE(pages.size(), 2u);
    const Json query = pages.back().json();
    EXPECT_EQ(query["pageLink"]["pageSize"], 50);
    // Pages count from zero, so with two requests the last one asks for page 1.
    EXPECT_EQ(query["pageLink"]["page"], static_cast<int>(pages.size()) - 1);
    EXPECT_EQ(query["pageLink"]["sortOrder"]["key"]["key"], "name");
    EXPECT_EQ(query["entityFields"][1]["key"], "type");

    sim.clearRequests();
    // The condition is asked only after a page has been read: even a constant false gives one
    // request. The filter may drop devices from that page, hence at most 50.
    const std::vector<FusionDeviceOption> first = runTask(loader.loadDeviceOptions(QString(), [] { return false; }));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), find).size(), 1u);
    EXPECT_LE(first.size(), 50u);
}
