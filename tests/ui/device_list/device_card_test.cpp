// Device cards: the reachability probe against simulated devices on loopback, the
// platform check, the saved focal lengths, and deleting a device with its data.
#include "device_list_fixture.h"

#include "core/folders.h"
#include "device_simulator.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_toast.h"
#include "storage/database_registry.h"
#include "storage/target_cache_store.h"
#include "storage/wy_device_repository.h"
#include "support/hostile_peer.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/device_item.h"
#include "ui/device_list/logic/device_card_model.h"
#include "ui/device_list/logic/reachability_probe.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// Runs device cards against simulators on loopback, from the bare probe up to the grid that holds
// the cards. A card model probes its device's /api/attribute in a loop and becomes available when
// the reply names that device; a new address or stop() ends the loop and raises a generation
// number, which makes older answers stale. The platform check and the saved calibrations reach the
// card separately. The short timings let a loop turn several times within a test. Expected changes
// are awaited with waitUntil, while fixed waits back the checks that nothing more happens.
const ReachabilityProbe::Timing kFast {40, 60, 40, 5000};

// Gives a running total for one simulator, so tests take a reading first and compare a later one
// with it.
int attributeRequests(const devicesim::DeviceSimulator& sim)
{
    int n = 0;
    for (const devicesim::DeviceSimRequest& r : sim.requests()) {
        n += r.path == QLatin1String("/api/attribute") ? 1 : 0;
    }
    return n;
}

// The id is given apart from the simulator, which lets a test place a device at an address where
// another one answers.
DiscoveredDevice at(const devicesim::DeviceSimulator& sim, const QString& id)
{
    DiscoveredDevice d = device(id);
    d.ipAddress = QStringLiteral("127.0.0.1");
    d.port = sim.port();
    return d;
}

// The platform check of the online tests: "active-one" is active, "broken" fails.
QCoro::Task<bool> fakeActive(QString entity, QStringList* asked)
{
    // Noted before the failure below, so a check that throws is counted as asked too.
    asked->append(entity);
    if (entity == QLatin1String("broken")) {
        throw std::runtime_error("401 Unauthorized");
    }
    co_return entity == QLatin1String("active-one");
}

// Fills in just the two values the focal length test needs: the camera that gives the order and
// the length shown.
FactoryCalibrationRef calibration(int camera, int focal)
{
    FactoryCalibration c;
    c.cameraId = camera;
    c.focalLength = focal;
    return shareCalibration(std::move(c));
}

} // namespace

class DeviceCardTest : public DeviceListTest {
protected:
    // One manager serves all cards and probes of a test; deps() hands each of them a share in it.
    std::shared_ptr<QNetworkAccessManager> network = makeProbeNetwork();

    // Without an argument the check is an empty function, for tests that do not look at the online
    // state.
    DeviceCardModel::Deps deps(PlatformActiveCheck check = {}) { return DeviceCardModel::Deps {network, kFast, check}; }

    // Starts a simulator with service announcement off, so that tests reach it by port alone.
    // start() gives 0 on failure. It is checked with EXPECT because a fatal assertion cannot be
    // used in a function that returns a value. The caller owns the result, and the simulator ends
    // with it.
    static std::unique_ptr<devicesim::DeviceSimulator> simulator(const QString& id)
    {
        devicesim::DeviceSimOptions options;
        options.deviceId = id;
        options.dnsSd = false;
        auto sim = std::make_unique<devicesim::DeviceSimulator>(options);
        EXPECT_NE(sim->start(), 0);
        return sim;
    }
};

TEST_F(DeviceCardTest, identityRepliesMustNameTheDevice)
{
    struct Case {
        const char* body;
        bool own;
    };
    // The id must be a string at data.client.deviceId and match exactly, case included. Extra
    // fields do no harm. A number, an id one level too high, another root type and text that is no
    // JSON all give false instead of an exception.
    const Case cases[] = {
        {R"({"data":{"client":{"deviceId":"WY1"}}})", true},
        {R"({"code":"200","data":{"client":{"deviceId":"WY1","model":"J3"},"server":{}}})", true},
        {R"({"data":{"client":{"deviceId":"WY2"}}})", false},
        {R"({"data":{"client":{"deviceId":"wy1"}}})", false},
        {R"({"data":{"client":{"deviceId":1}}})", false},
        {R"({"data":{"deviceId":"WY1"}})", false},
        {R"({"data":"WY1"})", false},
        {R"([])", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(isOwnIdentityReply(QByteArray(c.body), QStringLiteral("WY1")), c.own);
    }
}

TEST_F(DeviceCardTest, aHostileIdentityReplyIsUnreachableWithinTheDeadline)
{
    testsupport::HostilePeer peer;
    ASSERT_TRUE(peer.start());
    // The body is the right answer for WY1 in each row, so a row fails because of how the reply is
    // delivered and not because of what it says.
    peer.body = R"({"data":{"client":{"deviceId":"WY1"}}})";
    QList<testsupport::Hostility> rows = testsupport::hostileReplies();
    // The well-behaved peer goes last as a control: the same body and probe must then succeed,
    // which shows that the other rows do not fail through the setup.
    rows << testsupport::Hostility::normal;
    for (testsupport::Hostility hostility : rows) {
        SCOPED_TRACE(testsupport::hostilityName(hostility));
        peer.hostility = hostility;
        // The 60 s pause keeps the loop from probing again while a row is being judged, and 1500
        // ms is the deadline under test.
        ReachabilityProbe probe(network, ReachabilityProbe::Timing {0, 60000, 0, 1500});
        std::optional<bool> reachable;
        QObject::connect(&probe, &ReachabilityProbe::probed, &probe, [&](bool r) { reachable = r; });
        testsupport::StallWatch stalls;
        const auto start = std::chrono::steady_clock::now();
        probe.start(QUrl(peer.url() + QStringLiteral("/api/attribute")), QStringLiteral("WY1"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return reachable.has_value(); }, 20s));
        EXPECT_EQ(*reachable, hostility == testsupport::Hostility::normal);
        // Leaves 3 s on top of the 1.5 s deadline for a slow machine, but stays far below the 20 s
        // the wait would allow.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
        // Keeping the deadline by blocking the thread would not do, so the event loop must not
        // stand still for a second either.
        EXPECT_LT(stalls.longest(), 1s);
        probe.stop();
    }
}

TEST_F(DeviceCardTest, aDeviceWithoutAddressIsProbedAtTheGateway)
{
    EXPECT_EQ(probeUrl(device(QStringLiteral("A"))), QUrl(QStringLiteral("http://127.0.0.1:9/api/attribute")));
    DiscoveredDevice d = device(QStringLiteral("A"), {}, QStringLiteral("127.0.0.2"));
    // A device with its own address is probed at its own port; the path stays the same as for the
    // gateway.
    d.port = 8080;
    EXPECT_EQ(probeUrl(d), QUrl(QStringLiteral("http://127.0.0.2:8080/api/attribute")));
}

TEST_F(DeviceCardTest, onlyADeviceAnsweringAsItselfIsAvailable)
{
    auto own = simulator(QStringLiteral("WY-OWN"));
    auto other = simulator(QStringLiteral("WY-OTHER"));
    DeviceCardModel answering(at(*own, QStringLiteral("WY-OWN")), deps());
    // Claims to be WY-OWN, but the simulator at its address answers as WY-OTHER.
    DeviceCardModel impostor(at(*other, QStringLiteral("WY-OWN")), deps());
    answering.start();
    impostor.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answering.available(); }));
    // Waits for the third request, so that earlier replies have been judged and the false below is
    // not just a card still waiting for its first answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return attributeRequests(*other) >= 3; }));
    EXPECT_FALSE(impostor.available());
    // The probe goes on while the card lives.
    const int before = attributeRequests(*own);
    // Asks for two more requests, since one could already have been under way when the count was
    // taken.
    ASSERT_TRUE(testsupport::waitUntil([&] { return attributeRequests(*own) > before + 1; }));
    // A device that stops answering loses "Available".
    own->setRefuseConnections(true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !answering.available(); }));
}

TEST_F(DeviceCardTest, aNewAddressDropsAvailableAtOnceAndProbesTheNewOne)
{
    // Both simulators answer with the same id, so the address is all that changes and either
    // answer would be accepted by its content.
    auto first = simulator(QStringLiteral("WY-MOVE"));
    auto second = simulator(QStringLiteral("WY-MOVE"));
    DeviceCardModel card(at(*first, QStringLiteral("WY-MOVE")), deps());
    card.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return card.available(); }));
    const int generation = card.probeGeneration();
    int redraws = 0;
    QObject::connect(&card, &DeviceCardModel::changed, [&] { ++redraws; });
    card.setDevice(at(*second, QStringLiteral("WY-MOVE")));
    // No event loop runs between setDevice() and these checks, so the reset, the single signal and
    // the new generation all have to happen inside the call.
    EXPECT_FALSE(card.available());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(card.probeGeneration(), generation + 1);
    const int firstCount = attributeRequests(*first);
    ASSERT_TRUE(testsupport::waitUntil([&] { return card.available(); }));
    EXPECT_GE(attributeRequests(*second), 1);
    // Several times the 60 ms pause: an old loop still running would send more than the one
    // request allowed below.
    testsupport::spinEventLoop(300ms);
    EXPECT_LE(attributeRequests(*first), firstCount + 1); // at most the request under way
    // The same arguments again change nothing.
    card.setDevice(at(*second, QStringLiteral("WY-MOVE")));
    // The generation stands for restarts. Setting an equal device must not cost the card its state
    // or start the loop again.
    EXPECT_EQ(card.probeGeneration(), generation + 1);
    EXPECT_TRUE(card.available());
}

// The generation guards the card, not only the next request: an answer that arrives for
// a loop that has since ended is dropped, however it reads.
TEST_F(DeviceCardTest, aLateAnswerOfAnEndedLoopNeverReachesTheCard)
{
    auto slow = simulator(QStringLiteral("WY-LATE"));
    // Holds the reply back long enough for the device to be changed between request and answer.
    slow->faults().delay = 300ms;
    auto refusing = simulator(QStringLiteral("WY-LATE"));
    // The new address can never answer, so if the card became available it could only be through
    // the late reply from the old one.
    refusing->setRefuseConnections(true);
    DeviceCardModel card(at(*slow, QStringLiteral("WY-LATE")), deps());
    int redraws = 0;
    QObject::connect(&card, &DeviceCardModel::changed, [&] { ++redraws; });
    card.start();
    // The device moves while its first answer (as itself) is still on the way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return attributeRequests(*slow) == 1; }));
    card.setDevice(at(*refusing, QStringLiteral("WY-LATE")));
    // The change of device signals once by itself, although the card was not available before.
    EXPECT_EQ(redraws, 1);
    // Outlasts the 300 ms delay, so the old reply has had time to arrive. The count must still be
    // 1 afterwards: neither that reply nor the failures at the new address may redraw a card that
    // is already unavailable.
    testsupport::spinEventLoop(700ms);
    EXPECT_FALSE(card.available());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(attributeRequests(*slow), 1);
}

TEST_F(DeviceCardTest, aClosedCardSendsNothingMore)
{
    auto sim = simulator(QStringLiteral("WY-GONE"));
    // Held by pointer so that the card can be destroyed in the middle of its loop.
    auto card = std::make_unique<DeviceCardModel>(at(*sim, QStringLiteral("WY-GONE")), deps());
    card->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return attributeRequests(*sim) >= 2; }));
    card.reset();
    testsupport::spinEventLoop(50ms); // a request under way may still arrive
    const int count = attributeRequests(*sim);
    // Room for several rounds at a 60 ms pause, so a loop that outlived its card would raise the
    // count.
    testsupport::spinEventLoop(400ms);
    EXPECT_EQ(attributeRequests(*sim), count);

    // A stopped probe ends its loop at once, also in its pause.
    ReachabilityProbe probe(network, ReachabilityProbe::Timing {10, 60000, 0, 5000});
    probe.start(probeUrl(at(*sim, QStringLiteral("WY-GONE"))), QStringLiteral("WY-GONE"));
    // start() and stop() each raise the generation, here to 1 and then 2, so an answer from before
    // either call can be recognised as old.
    EXPECT_EQ(probe.generation(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return attributeRequests(*sim) > count; }));
    // Gives the reply time to come in, which puts the loop into its 60 s pause. Ending within 1 s
    // after stop() then proves that the pause is cut short and not waited out.
    testsupport::spinEventLoop(50ms);
    probe.stop();
    EXPECT_EQ(probe.generation(), 2);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !probe.isLooping(); }, 1s));
}

TEST_F(DeviceCardTest, onlineFollowsThePlatformAndANewEntityIdChecksAgain)
{
    QStringList asked;
    PlatformActiveCheck check = [&asked](QString entity) { return fakeActive(entity, &asked); };
    DiscoveredDevice d = device(QStringLiteral("WY-ON"));
    // This device has no entity id yet. The card then stays offline and writes a trace line
    // without calling the check at all, as the empty `asked` list shows.
    DeviceCardModel card(d, deps(check));
    card.start();
    testsupport::spinEventLoop(30ms);
    EXPECT_FALSE(card.online());
    const QStringList traces = logLines(LogLevel::trace);
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces[0].startsWith(QStringLiteral("查询设备在线状态失败：")));
    EXPECT_TRUE(asked.isEmpty());

    d.entityUuid = QStringLiteral("active-one");
    card.setDevice(d);
    EXPECT_TRUE(testsupport::waitUntil([&] { return card.online(); }));
    d.entityUuid = QStringLiteral("broken");
    card.setDevice(d);
    // Checked right after the call: the answer for "active-one" must not carry over to the new
    // entity.
    EXPECT_FALSE(card.online());
    testsupport::spinEventLoop(30ms);
    // Each entity is asked about once. The online state is checked when the id changes and is not
    // polled in this time, unlike the reachability.
    EXPECT_EQ(asked, (QStringList {QStringLiteral("active-one"), QStringLiteral("broken")}));
    EXPECT_EQ(logLines(LogLevel::trace).size(), 2);
    // The exception thrown by the check ends up in the trace line with its text and goes no
    // further.
    EXPECT_TRUE(logLines(LogLevel::trace)[1].endsWith(QStringLiteral("401 Unauthorized")));
}

TEST_F(DeviceCardTest, focalLengthsOfTheSavedCalibrationsInCameraOrder)
{
    testsupport::runTask(WyDeviceRepository(DatabaseWorker::instance())
                             .saveDevice(QStringLiteral("WY-CAL"), std::nullopt, QStringLiteral("Cal"), true, true));
    WyDeviceAttribute attributes;
    // Camera 2 is stored first, so the expected {8, 16} shows that the card orders by camera and
    // not by position in the list.
    attributes.cameraFactoryCalibrations = QList<FactoryCalibrationRef> {calibration(2, 16), calibration(1, 8)};
    testsupport::runTask(
        WyDeviceRepository(DatabaseWorker::instance()).cacheDeviceAttribute(QStringLiteral("WY-CAL"), attributes));
    DeviceCardModel card(device(QStringLiteral("WY-CAL")), deps());
    card.start();
    // The lengths are read from the database after start(), so they are not there at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !card.focalLengths().isEmpty(); }));
    EXPECT_EQ(card.focalLengths(), (QList<std::int64_t> {8, 16}));
    EXPECT_EQ(focalLengthText(card.focalLengths()), QStringLiteral("8mm 16mm"));
}

TEST_F(DeviceCardTest, badgeColoursAreOpaqueAndStablePerId)
{
    const QColor a = deviceBadgeColor(QStringLiteral("WY-M4R-0001"));
    EXPECT_EQ(a.alpha(), 255);
    EXPECT_EQ(a, deviceBadgeColor(QStringLiteral("WY-M4R-0001")));
    // Two ids that differ in their last digit get different colours here; that does not promise a
    // colour of its own to every possible id.
    EXPECT_NE(a, deviceBadgeColor(QStringLiteral("WY-M4R-0002")));
}

TEST_F(DeviceCardTest, deletingWithDataRemovesTheDatabasesAfterClosingThemAndThePictures)
{
    const QString id = QStringLiteral("WY-DEL");
    const QString keep = QStringLiteral("WY-KEEP");
    for (const QString& d : {id, keep}) {
        // Opens a database for each device through the worker and leaves it open, so that the
        // deletion meets a database in use.
        testsupport::runTask(DatabaseWorker::instance().run([d](DatabaseRegistry& r) {
            r.open(TargetCacheStore::spec(d));
            return 0;
        }));
        // The folder has to exist first, because QFile does not create missing folders.
        QDir().mkpath(getImagePath(d) + QStringLiteral("/0"));
        QFile picture(getImagePath(d) + QStringLiteral("/0/0_image_1.jpg"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("jpeg");
    }
    QWidget window;
    window.resize(600, 400);
    QStringList deleted;
    DeviceItem::Handlers handlers;
    handlers.onDelete = [&deleted](const DiscoveredDevice& d) { deleted << d.id; };
    auto* card = new DeviceItem(device(id, QStringLiteral("Gate")), deps(), handlers, &window);
    window.show();
    card->confirmDeleteDevice();
    // confirmDeleteDevice() returns with the dialog still open, so the test can find it below the
    // card and work its controls.
    auto* dialog = card->findChild<KitDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->message(), QStringLiteral("Are you sure to delete device \"Gate\"?"));
    auto* withData = dialog->findChild<QCheckBox*>();
    ASSERT_NE(withData, nullptr);
    // Removing the data is a separate choice that starts switched off; the test has to tick it.
    EXPECT_FALSE(withData->isChecked());
    withData->setChecked(true);
    dialog->confirmButton()->click();
    // The handler has been called by the time click() returns, while the folders go later and are
    // waited for.
    EXPECT_EQ(deleted, QStringList {id});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QDir(getDatabasePath(id)).exists(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QDir(getImagePath(id)).exists(); }));
    // The second device's folders show that the removal is limited to the one id.
    EXPECT_TRUE(QDir(getDatabasePath(keep)).exists());
    EXPECT_TRUE(QDir(getImagePath(keep)).exists());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.findChild<KitToast*>() != nullptr; }));
    EXPECT_EQ(window.findChild<KitToast*>()->text(), QStringLiteral("Device and related data have been deleted"));
}

TEST_F(DeviceCardTest, anIdThatCannotNameAFolderDeletesOnlyTheSavedDevice)
{
    // Used as a folder name, ".." would mean the folder above the databases, and the separators
    // and the colon would not stay within one name.
    for (const QString& id :
        {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("c:d")}) {
        SCOPED_TRACE(id.toStdString());
        const QString databases = getGlobalDatabasesPath();
        // A neighbour folder that must survive; it would be lost if an id such as ".." led the
        // deletion up a level.
        QDir().mkpath(databases + QStringLiteral("/other"));
        QStringList deleted;
        DeviceItem::Handlers handlers;
        handlers.onDelete = [&deleted](const DiscoveredDevice& d) { deleted << d.id; };
        QWidget window;
        auto* card = new DeviceItem(device(id), deps(), handlers, &window);
        card->confirmDeleteDevice();
        auto* dialog = card->findChild<KitDialog*>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>()->setChecked(true);
        dialog->confirmButton()->click();
        // Time for a deletion in the background to do its damage, if one had been started.
        testsupport::spinEventLoop(50ms);
        EXPECT_EQ(deleted, QStringList {id});
        EXPECT_TRUE(QDir(databases + QStringLiteral("/other")).exists());
        // The device itself is still reported as deleted, but no message may claim that data went
        // with it.
        EXPECT_EQ(window.findChild<KitToast*>(), nullptr);
    }
}

TEST_F(DeviceCardTest, aTapOpensTheCardPressedThoughANewListArrivesWhileThePressIsHeld)
{
    QWidget window;
    window.resize(1000, 400);
    QStringList opened;
    DeviceItem::Handlers handlers;
    handlers.onTap = [&opened](const DiscoveredDevice& d) { opened << d.id; };
    // The grid gets one function that makes a card and one that updates an existing card, so a new
    // list can keep the DeviceItem objects it already has.
    auto* grid = new DeviceGrid(
        [&](const DiscoveredDevice& d, QWidget* parent) { return new DeviceItem(d, deps(), handlers, parent); },
        [](DeviceItem* card, const DiscoveredDevice& d) { card->setDevice(d); }, &window);
    grid->setGeometry(0, 0, 1000, 400);
    window.show();
    const DiscoveredDevice fixed = device(QStringLiteral("WY-FIXED"), QStringLiteral("Fixed camera"));
    const DiscoveredDevice gate = device(QStringLiteral("WY-GATE"), QStringLiteral("Gate camera"));
    grid->setDevices({fixed, gate});
    DeviceItem* fixedCard = grid->card(fixed.id);
    ASSERT_NE(fixedCard, nullptr);
    // Through the window, as the pointer's events come: the pressed card takes the release.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    // Taken once in window coordinates and used for all presses, so after a reorder the same point
    // lies on another card.
    const QPoint at = fixedCard->mapTo(&window, fixedCard->rect().center());
    const QRect before = fixedCard->geometry();

    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    grid->setDevices({gate, fixed}); // the platform's list arrives in another order
    EXPECT_EQ(fixedCard->geometry(), before) << "the order holds while the press is held";
    // The order of the list is held back as well as the geometry, so the release reaches the card
    // that was pressed.
    EXPECT_EQ(grid->cards().first(), fixedCard);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, QStringList {fixed.id});

    // Released, the grid takes the new order; a tap at the same place now opens the gate.
    ASSERT_TRUE(testsupport::waitUntil([&] { return grid->cards().first() == grid->card(gate.id); }));
    EXPECT_NE(fixedCard->geometry(), before);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    // The full list is compared, so a second opening from the first tap would show as well.
    EXPECT_EQ(opened, (QStringList {fixed.id, gate.id}));
}
