/*
 * Exercises telemetry over WebSocket, from a subscriber's commands through the frames the
 * simulator records and back to the values and errors delivered. The first tests cover writing and
 * parsing of frames without a socket. The rest build on a fixture that signs in, takes the
 * client's telemetry service and records what each subscriber signals, in order of creation. They
 * drive the simulator to push, close or delay, and wait for a count to be reached before checking
 * the outcome. Some shorten the service's timings, others live with the default reconnect delay of
 * two seconds.
 */
#include "sim_client_fixture.h"

#include "core/log.h"
#include "platform/telemetry_websocket_service.h"
#include "support/absent_web_socket_module.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <unistd.h>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

const QString kDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");
const QString kLatest = QStringLiteral("LATEST_TELEMETRY");
// Tests depend on both the order and the number of these keys: they are sent joined by commas, and
// an update is expected to hold six entries.
const QStringList kLinkKeys {QStringLiteral("displacement"), QStringLiteral("wyChildId"), QStringLiteral("wyParentId"),
    QStringLiteral("cruiseMeasureState"), QStringLiteral("image"), QStringLiteral("Event")};

// Captures what is written to standard output meanwhile.
class ConsoleCapture {
public:
    // Redirects the file descriptor rather than a C++ stream, so everything the process writes to
    // standard output lands in the temporary file, whichever API wrote it.
    ConsoleCapture()
    {
        m_file.open();
        // Text buffered earlier must go to the real output before the switch, or it would count as
        // captured.
        std::fflush(stdout);
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    ~ConsoleCapture() { restore(); }

    // Reads through a second file object opened by name, so the write position that stdout uses is
    // not moved. It works before and after restore(), because the temporary file lives as long as
    // this object.
    QString text()
    {
        std::fflush(stdout);
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

    // Takes effect once: m_saved becomes -1, so the destructor does nothing after an explicit
    // call. Until it runs, messages of failed checks go into the temporary file too.
    void restore()
    {
        if (m_saved >= 0) {
            // Flushing after dup2 would send captured text to the real output instead of the file.
            std::fflush(stdout);
            dup2(m_saved, fileno(stdout));
            close(m_saved);
            m_saved = -1;
        }
    }

private:
    QTemporaryFile m_file;
    // A duplicate of the original stdout descriptor, owned by this object; -1 when there is
    // nothing to restore.
    int m_saved = -1;
};

// What one subscriber received.
struct Received {
    std::vector<SubscriptionUpdate> updates;
    QStringList errors;
    int reconnects = 0;
    // Rises once for each update channel, so a single loss adds five here but only one entry to
    // `errors`.
    int updateChannelErrors = 0;
    bool closed = false;
};

// Picks one connection's frames in the order they were recorded. The first connection is number 1,
// so 2 means the frames sent after one reconnect. A connection without frames gives an empty
// array, so wait for a frame before indexing the result.
Json framesOf(const std::vector<platformsim::SimWsFrame>& frames, int connection)
{
    Json out = Json::array();
    for (const auto& f : frames) {
        if (f.connection == connection) {
            out.push_back(f.frame);
        }
    }
    return out;
}

// The frame must contain "cmds": reading an absent key of a const Json with [] is undefined.
std::vector<int> cmdIds(const Json& frame)
{
    std::vector<int> ids;
    for (const Json& cmd : frame["cmds"]) {
        ids.push_back(cmd["cmdId"].get<int>());
    }
    return ids;
}

} // namespace

// Adds a signed-in session and the client's telemetry service to the simulated platform. SetUp
// opens no connection; the first subscribe() leads to one. `service` is borrowed from the client
// and must not be used after `client` is replaced or destroyed.
class TelemetryWsTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        tokens = signIn();
        service = &client->getTelemetryService();
    }

    // Creates and wires a subscriber but sends nothing until subscribe() is called. The record is
    // shared between `seen` and the signal handlers, so a late signal still writes to live memory.
    // seen[0] belongs to the first call in a test, seen[1] to the second, and so on.
    std::shared_ptr<TelemetrySubscriber> subscriber(const QStringList& keys = kLinkKeys)
    {
        auto s = TelemetrySubscriber::createEntityAttributesSubscription(kLatest, DeviceId(kDevice), keys, *service);
        auto received = std::make_shared<Received>();
        QObject::connect(s.get(), &TelemetrySubscriber::dataStream,
            [received](const SubscriptionUpdate& u) { received->updates.push_back(u); });
        QObject::connect(
            s.get(), &TelemetrySubscriber::dataStreamError, [received](const QString& e) { received->errors << e; });
        QObject::connect(s.get(), &TelemetrySubscriber::reconnectStream, [received] { ++received->reconnects; });
        QObject::connect(s.get(), &TelemetrySubscriber::updateStreamError,
            [received](TelemetryChannel, const QString&) { ++received->updateChannelErrors; });
        QObject::connect(s.get(), &TelemetrySubscriber::streamsClosed, [received] { received->closed = true; });
        seen.push_back(received);
        return s;
    }

    // One live subscriber on a service that comes back 100 ms after a loss.
    std::shared_ptr<TelemetrySubscriber> liveSubscriberWithQuickReconnects()
    {
        TelemetryTimings fast;
        fast.reconnectDelay = std::chrono::milliseconds(100);
        service->setTimings(fast);
        auto live = subscriber();
        live->subscribe();
        // Waiting until the simulator lists the subscription means that later pushes and closes
        // meet an established one. ASSERT_TRUE can't be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
        return live;
    }

    // Counts the frames of all connections together and is content with more than `count`. A test
    // that needs an exact number has to compare the size itself.
    bool framesReach(std::size_t count)
    {
        return waitUntil([&] { return sim.wsFrames().size() >= count; });
    }

    platformsim::PlatformSim::TokenPair tokens;
    TelemetryWebsocketService* service = nullptr;
    std::vector<std::shared_ptr<Received>> seen;
};

TEST(TelemetryCommandsTest, CommandsAndFramesAreWrittenInOrder)
{
    TimeseriesSubscriptionCmd ts(EntityType::DEVICE, QStringLiteral("u1"), QStringLiteral("a,b"));
    ts.cmdId = 3;
    // Compared as text because the order of the fields is checked too. The interval of 1000 and
    // the aggregation NONE are defaults, as the constructor was given neither.
    EXPECT_EQ(dumpJson(ts.toJson()),
        R"({"cmdId":3,"type":"TIMESERIES","keys":"a,b","entityType":"DEVICE",)"
        R"("entityId":"u1","unsubscribe":false,"interval":1000,"agg":"NONE"})");
    AttributesSubscriptionCmd attributes(
        EntityType::ASSET, QStringLiteral("u2"), QStringLiteral("k"), AttributeScope::SHARED_SCOPE);
    attributes.cmdId = 4;
    attributes.unsubscribe = true;
    EXPECT_EQ(dumpJson(attributes.toJson()),
        R"({"cmdId":4,"type":"ATTRIBUTES","keys":"k","entityType":"ASSET",)"
        R"("entityId":"u2","scope":"SHARED_SCOPE","unsubscribe":true})");

    TelemetryPluginCmdsWrapper pending;
    // Twelve commands taken ten at a time give frames of 10 and 2. popCmds removes what it
    // returns, so nothing is pending afterwards.
    for (int i = 0; i < 12; ++i) {
        pending.cmds.push_back(ts.clone());
    }
    pending.setAuth(AuthCmd(QStringLiteral("old")));
    // The later auth command replaces the earlier one, so the frame carries "tok". It leaves with
    // the first pop, and the second frame has none.
    pending.setAuth(AuthCmd(QStringLiteral("tok")));
    const TelemetryPluginCmdsWrapper first = pending.popCmds(10);
    EXPECT_EQ(first.cmds.size(), 10u);
    EXPECT_EQ(dumpJson(first.toJson()["authCmd"]), R"({"cmdId":0,"type":"AUTH","token":"tok"})");
    const TelemetryPluginCmdsWrapper second = pending.popCmds(10);
    EXPECT_EQ(second.cmds.size(), 2u);
    EXPECT_FALSE(second.toJson().contains("authCmd"));
    EXPECT_FALSE(pending.hasCommands());
}

TEST(TelemetryFramesTest, FramesAreReadByKind)
{
    // std::get throws when the parser chose another alternative, so each of these calls also
    // checks the kind of the frame.
    const auto update = std::get<SubscriptionUpdate>(parseWebsocketDataMessage(QStringLiteral(
        R"({"subscriptionId": 2, "errorCode": 0, "errorMsg": null, "data": {"displacement": [[1000, 1.5], [900, "x"]]}})")));
    EXPECT_EQ(update.subscriptionId, 2);
    EXPECT_EQ(update.errorCode, 0);
    ASSERT_EQ(update.data.at(QStringLiteral("displacement")).size(), 2u);
    EXPECT_EQ(update.data.at(QStringLiteral("displacement"))[0].value, QStringLiteral("1.5"));

    // The update kind is matched without regard to case: count_data works here, and ENTITY_DATA
    // below.
    const auto count = std::get<EntityCountUpdate>(
        parseWebsocketDataMessage(QStringLiteral(R"({"cmdUpdateType": "count_data", "cmdId": 5, "count": 7})")));
    EXPECT_EQ(count.cmdId, 5);
    EXPECT_EQ(count.count, 7);
    const auto entities = std::get<EntityDataUpdate>(parseWebsocketDataMessage(QStringLiteral(
        R"({"cmdUpdateType": "ENTITY_DATA", "cmdId": 1, "update": [{"entityId": {"entityType": "DEVICE", "id": "u"},
            "latest": {}, "timeseries": {}}]})")));
    // Changes arrive in `update`; `data` stays empty when the frame does not have it.
    EXPECT_EQ(entities.update->size(), 1u);
    EXPECT_FALSE(entities.data.has_value());
    const auto notifications = std::get<NotificationsUpdate>(parseWebsocketDataMessage(QStringLiteral(
        R"({"cmdUpdateType": "NOTIFICATIONS", "cmdId": 1, "totalUnreadCount": 3,
            "update": {"id": {"entityType": "NOTIFICATION", "id": "n1"}, "createdTime": 5,
                       "requestId": {"entityType": "NOTIFICATION_REQUEST", "id": "r1"},
                       "recipientId": {"entityType": "USER", "id": "u1"}, "subject": "S", "text": "T",
                       "type": "alarm", "status": "read", "info": {"alarmSeverity": "major"}}})")));
    EXPECT_EQ(notifications.totalUnreadCount, 3);
    // The type, status and severity were sent in lower case and still find their enum values.
    EXPECT_EQ(notifications.update->type, PushNotificationType::ALARM);
    EXPECT_EQ(notifications.update->status, PushNotificationStatus::READ);
    EXPECT_EQ(notifications.update->info->alarmSeverity, AlarmSeverity::MAJOR);
    EXPECT_EQ(notifications.update->id->id(), QStringLiteral("n1"));

    // A null subscriptionId is treated like an absent one and gets the same message as a frame of
    // no known kind. The other rows have a wrong type or an unknown name, such as the text id "1",
    // the fractional timestamp 1.5 or the status UNREAD.
    const struct {
        const char* frame;
        const char* reason;
    } bad[] = {
        {R"({"foo": 1})", "Unexpected type of websocket data"},
        {R"({"subscriptionId": null})", "Unexpected type of websocket data"},
        {R"({"subscriptionId": "1"})", ""},
        {R"({"subscriptionId": 1, "data": {"k": [[1.5, 2]]}})", ""},
        {R"({"cmdUpdateType": "BOGUS", "cmdId": 1})", ""},
        {R"({"cmdUpdateType": "ALARM_DATA", "cmdId": 1, "totalEntities": "9"})", ""},
        {R"({"cmdUpdateType": "NOTIFICATIONS", "cmdId": 1, "totalUnreadCount": 0, "notifications": [{"requestId":
            {"entityType": "NOTIFICATION_REQUEST", "id": "r"}, "recipientId": {"entityType": "USER", "id": "u"},
            "subject": "S", "text": "T", "type": "GENERAL", "status": "UNREAD"}]})",
            ""},
        {R"([1])", ""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.frame);
        try {
            parseWebsocketDataMessage(QString::fromUtf8(b.frame));
            ADD_FAILURE() << "read";
        } catch (const JsonReadError& e) {
            // The reason is looked for inside the message, so the parser may put other text around
            // it.
            EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
        }
    }

    // An acknowledgement needs both the id 0, which the auth command carries, and success true.
    // Text that isn't JSON gives false instead of an exception, so any incoming message can be
    // tested this way.
    EXPECT_TRUE(isAuthAckMessage(QStringLiteral(R"({"cmdId": 0, "success": true})")));
    EXPECT_FALSE(isAuthAckMessage(QStringLiteral(R"({"cmdId": 0, "success": false})")));
    EXPECT_FALSE(isAuthAckMessage(QStringLiteral(R"({"cmdId": 1, "success": true})")));
    EXPECT_FALSE(isAuthAckMessage(QStringLiteral("no json")));
}

TEST(PushNotificationTest, TypesStatusesAndRecipients)
{
    EXPECT_EQ(notificationTypeFromString(QStringLiteral("alarm")), PushNotificationType::ALARM);
    // An unknown type is accepted as UNKNOWN while an unknown status throws, so a new kind of
    // notification can still be read but a new status can't.
    EXPECT_EQ(notificationTypeFromString(QStringLiteral("SOMETHING_NEW")), PushNotificationType::UNKNOWN);
    EXPECT_EQ(notificationStatusFromString(QStringLiteral("read")), PushNotificationStatus::READ);
    EXPECT_THROW(notificationStatusFromString(QStringLiteral("UNREAD")), JsonReadError);

    Json n = Json::parse(R"({"requestId": {"entityType": "NOTIFICATION_REQUEST", "id": "r"},
        "recipientId": {"entityType": "USER", "id": "u"}, "subject": "S", "text": "T", "type": "GENERAL",
        "status": "SENT", "additionalConfig": null})");
    // Neither an id nor an info object is given and additionalConfig is null: none of these is
    // required.
    const PushNotification plain = PushNotification::fromJson(n);
    EXPECT_FALSE(plain.info.has_value());
    EXPECT_TRUE(plain.toString().startsWith(QStringLiteral("Notification{")));
    n["info"] = Json::parse(R"({"description": "d", "alarmId": null})");
    // A null alarmId is accepted, and an absent severity leaves its optional empty.
    EXPECT_FALSE(PushNotification::fromJson(n).info->alarmSeverity.has_value());
    n["recipientId"]["entityType"] = "CUSTOMER";
    EXPECT_THROW(PushNotification::fromJson(n), JsonReadError) << "the recipient must be a user";
    // The recipient is put right again so that the next exception can only come from the numeric
    // alarmId.
    n["recipientId"]["entityType"] = "USER";
    n["info"]["alarmId"] = 5;
    EXPECT_THROW(PushNotification::fromJson(n), JsonReadError);
}

TEST_F(TelemetryWsTest, SubscribersBeforeOpenGoOutTenCommandsAFrameWithTheAuthCommandFirst)
{
    EXPECT_EQ(service->telemetryUri().toString(),
        sim.baseUrl().replace(QStringLiteral("http:"), QStringLiteral("ws:")) + QStringLiteral("/api/ws"));
    std::vector<std::shared_ptr<TelemetrySubscriber>> subscribers;
    for (int i = 0; i < 12; ++i) {
        subscribers.push_back(subscriber());
        subscribers.back()->subscribe();
    }
    // The socket is not open after all twelve calls, so their commands wait together and can be
    // sent in batches.
    EXPECT_FALSE(service->isOpen());
    ASSERT_TRUE(framesReach(2));
    // framesReach returns as soon as there are two frames; the extra 50 ms give an unwanted third
    // one time to show before the exact count.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    ASSERT_EQ(sim.wsFrames().size(), 2u);
    EXPECT_EQ(sim.wsConnectionsAccepted(), 1);
    const Json first = sim.wsFrames()[0].frame;
    const Json second = sim.wsFrames()[1].frame;
    EXPECT_EQ(cmdIds(first), (std::vector<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(cmdIds(second), (std::vector<int> {11, 12}));
    EXPECT_EQ(first["authCmd"]["cmdId"], 0);
    EXPECT_EQ(first["authCmd"]["token"], tokens.token.toStdString());
    EXPECT_FALSE(second.contains("authCmd"));
    EXPECT_EQ(first["cmds"][0]["keys"], "displacement,wyChildId,wyParentId,cruiseMeasureState,image,Event");
    const auto ws = sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/ws"));
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_FALSE(ws[0].hasHeader("X-Authorization")) << "the token travels only in the first frame";
    EXPECT_TRUE(ws[0].rawQuery.isEmpty());

    // A pushed value reaches every subscriber with every subscribed key.
    sim.pushTelemetry(QStringLiteral("DEVICE"), kDevice, Json::parse(R"({"displacement": 1.25, "other": 1})"));
    // seen[11] is the twelfth subscriber, whose command went out in the second frame, so its
    // update proves that this frame took effect as well.
    ASSERT_TRUE(waitUntil([&] { return seen[11]->updates.size() == 1; }));
    const SubscriptionUpdate& update = seen[11]->updates[0];
    EXPECT_EQ(update.subscriptionId, 12);
    // One entry for each of the six subscribed keys: a key without a pushed value has an empty
    // list, as Event shows, and the unsubscribed "other" is left out.
    EXPECT_EQ(update.data.size(), 6u);
    EXPECT_EQ(update.data.at(QStringLiteral("displacement"))[0].value, QStringLiteral("1.25"));
    EXPECT_TRUE(update.data.at(QStringLiteral("Event")).empty());
}

TEST_F(TelemetryWsTest, AServerCloseIsReportedOnceAndTheSubscriptionsComeBackTwoSecondsLater)
{
    // This test runs on the default timings, so the delay it measures below is checked here first.
    EXPECT_EQ(service->timings().reconnectDelay, std::chrono::milliseconds(2000));
    EXPECT_EQ(service->timings().idleClose, std::chrono::milliseconds(90000));
    auto a = subscriber();
    auto b = subscriber({QStringLiteral("fw_state"), QStringLiteral("fwDownloadProgress")});
    a->subscribe();
    b->subscribe();
    ASSERT_TRUE(framesReach(1));
    // Both subscriptions have to exist before the close, so that each subscriber has one to lose.
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 2; }));

    ConsoleCapture console;
    QElapsedTimer clock;
    // Started before the close, so the measured time covers the whole reconnect delay.
    clock.start();
    sim.closeWebSockets(1000);
    ASSERT_TRUE(waitUntil([&] { return seen[0]->errors.size() == 1 && seen[1]->errors.size() == 1; }));
    EXPECT_EQ(seen[0]->errors[0], QStringLiteral("WebSocket connection closed"));
    EXPECT_EQ(seen[0]->updateChannelErrors, 5);
    // The reconnect signal belongs to the new connection, not to the loss, so it is still zero
    // here.
    EXPECT_EQ(seen[0]->reconnects, 0);

    // The frame count spans both connections: one frame with both commands before the loss, at
    // least one more after it.
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionsAccepted() == 2 && framesReach(2); }, std::chrono::seconds(5)));
    // The limit is 100 ms under the delay, which leaves room for a timer that fires slightly
    // early.
    EXPECT_GE(clock.elapsed(), 1900) << "the reconnection waits 2 s";
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 2; }));
    const Json again = framesOf(sim.wsFrames(), 2);
    ASSERT_GE(again.size(), 1u);
    EXPECT_EQ(again[0]["authCmd"]["cmdId"], 0);
    // Unlike the first connection, where both commands were waiting and shared a frame, the first
    // frame after a reconnect holds one command only.
    EXPECT_EQ(cmdIds(again[0]), std::vector<int> {1})
        << "ids restart at 1, the first subscriber's command with the auth";
    EXPECT_EQ(seen[0]->reconnects, 1);
    EXPECT_EQ(seen[1]->reconnects, 1);
    EXPECT_EQ(seen[0]->errors.size(), 1u) << "one error event per loss";
    // The new ids are written back into the subscribers' own command objects, which is how a later
    // update or withdrawal finds the right subscription.
    EXPECT_EQ(a->commands()[0]->cmdId, 1);
    EXPECT_EQ(b->commands()[0]->cmdId, 2);

    sim.pushTelemetry(QStringLiteral("DEVICE"), kDevice, Json::parse(R"({"fw_state": "DOWNLOADING"})"));
    ASSERT_TRUE(waitUntil([&] { return seen[1]->updates.size() == 1; }));
    EXPECT_EQ(seen[1]->updates[0].subscriptionId, 2);
    // Output is restored before the last check, so a failure message reaches the real console. The
    // captured text can still be read.
    console.restore();
    EXPECT_FALSE(console.text().contains(QStringLiteral("WebSocket Error"))) << "a close with 1000 prints nothing";
}

TEST_F(TelemetryWsTest, CloseCodesAndBadFramesArePrintedAndErrorUpdatesReachTheirSubscriber)
{
    auto a = liveSubscriberWithQuickReconnects();

    ConsoleCapture console;
    // The first argument is the subscription id; the only subscriber's command has id 1.
    sim.pushErrorUpdate(1, 3, QStringLiteral("Bad key"));
    // Without a message the printed line falls back to the code: "WebSocket Error: error code -
    // 5."
    sim.pushErrorUpdate(1, 5, QString());
    sim.pushWsText(QStringLiteral(R"({"foo": 1})"));
    // No subscriber has id 99, so this update is delivered to nobody.
    sim.pushWsText(QStringLiteral(R"({"subscriptionId": 99, "data": {"displacement": [[1, 2]]}})"));
    sim.pushWsText(QStringLiteral(R"({"cmdId": 0, "success": true})"));
    // A fixed wait, because the next checks are about signals that must not come and there is no
    // count to wait for.
    testsupport::spinEventLoop(std::chrono::milliseconds(150));
    EXPECT_TRUE(seen[0]->errors.isEmpty()) << "platform errors and bad frames are not subscriber errors";
    // Error updates reach the subscriber they name, as updates with their code.
    ASSERT_EQ(seen[0]->updates.size(), 2u);
    EXPECT_EQ(seen[0]->updates[0].errorCode, 3);
    EXPECT_EQ(seen[0]->updates[0].errorMsg, QStringLiteral("Bad key"));
    EXPECT_EQ(seen[0]->updates[1].errorCode, 5);

    // A close with a reason prints the reason; the one with 4001 below has none and prints its
    // code.
    sim.closeWebSockets(4000, QStringLiteral("maintenance"));
    // Waiting for the restored subscription keeps the two closes apart, so they count as two
    // losses.
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionsAccepted() == 2 && sim.wsSubscriptions().size() == 1; }));
    sim.closeWebSockets(4001);
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionsAccepted() == 3 && sim.wsSubscriptions().size() == 1; }));
    const QString printed = console.text();
    console.restore();
    EXPECT_TRUE(printed.contains(QStringLiteral("Bad key\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("WebSocket Error: error code - 5.\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Failed to process websocket message: ")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Unexpected type of websocket data")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Failed to process websocket message content: {\"foo\": 1}\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("maintenance\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("WebSocket Error: error code - 4001.\n")));
    // One error event for each of the two closes; the platform errors pushed earlier add none.
    EXPECT_EQ(seen[0]->errors.size(), 2u);
    EXPECT_EQ(seen[0]->reconnects, 2);
}

TEST_F(TelemetryWsTest, TheLastUnsubscribeClosesTheConnectionAfterTheIdleTime)
{
    TelemetryTimings fast;
    fast.idleClose = std::chrono::milliseconds(300);
    service->setTimings(fast);
    auto a = subscriber();
    a->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // The platform's acknowledgement has come in (the client answered a ping sent after
    // it): the next message is the one sent below, however busy the machine is.
    sim.pingWebSockets();
    ASSERT_TRUE(waitUntil([&] { return sim.wsPongs() == 1; }));

    a->unsubscribe();
    // Signalled within unsubscribe() itself: no event loop has run since the call.
    EXPECT_TRUE(seen[0]->closed);
    ASSERT_TRUE(framesReach(2));
    // A withdrawal is the subscription's own command sent again under the same id with
    // `unsubscribe` set. It uses the connection that is already open, so no auth command goes with
    // it.
    const Json withdrawn = sim.wsFrames()[1].frame["cmds"][0];
    EXPECT_EQ(withdrawn["cmdId"], 1);
    EXPECT_EQ(withdrawn["unsubscribe"], true);
    EXPECT_FALSE(sim.wsFrames()[1].frame.contains("authCmd"));

    // 500 ms is well past the idle time of 300 ms, yet the socket stays open: the limit is applied
    // when a message comes in, so a silent connection is not closed on time alone.
    testsupport::spinEventLoop(std::chrono::milliseconds(500));
    EXPECT_EQ(sim.wsConnectionCount(), 1) << "open until the next incoming message";
    sim.pushWsText(QStringLiteral(R"({"cmdId": 0, "success": true})"));
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionCount() == 0; }));
    // 1001 is the WebSocket code for "going away", sent here by the client.
    EXPECT_EQ(sim.wsCloseCode(1), 1001);
    EXPECT_FALSE(service->isActive());
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(sim.wsConnectionsAccepted(), 1) << "an idle close does not reconnect";

    // A new subscription opens a new connection.
    auto b = subscriber();
    b->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionsAccepted() == 2 && sim.wsSubscriptions().size() == 1; }));
    EXPECT_EQ(b->commands()[0]->cmdId, 2) << "only a reset restarts the ids";
    // Every new connection has to authenticate again, even within the same session.
    EXPECT_TRUE(framesOf(sim.wsFrames(), 2)[0].contains("authCmd"));
}

TEST_F(TelemetryWsTest, SignOutResetsTheServiceAndAStaleUnsubscribeCancelsNothing)
{
    auto a = subscriber();
    a->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));

    // A new sign-in resets the service with its socket closed; nobody is told.
    const auto pair = sim.signIn(QStringLiteral("viewer@example.com"));
    runTask(client->setUserFromJwtToken(pair.token, pair.refreshToken));
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionCount() == 0; }));
    EXPECT_EQ(sim.wsCloseCode(1), 1001);
    EXPECT_TRUE(seen[0]->errors.isEmpty());
    EXPECT_FALSE(service->isActive());

    // Counted after the reset, so a frame sent by the unsubscribe below would show as an increase.
    const std::size_t framesBefore = sim.wsFrames().size();
    a->unsubscribe();
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(sim.wsFrames().size(), framesBefore) << "ignored while inactive";

    auto b = subscriber();
    b->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    const Json opened = framesOf(sim.wsFrames(), 2)[0];
    EXPECT_EQ(opened["authCmd"]["token"], pair.token.toStdString()) << "the new session's token";
    // The sign-in restarted the numbering, so b gets the id that a's command also holds.
    EXPECT_EQ(b->commands()[0]->cmdId, 1);

    // The old subscriber still holds id 1; withdrawing it must not end b's subscription.
    auto stale = subscriber();
    // The id is set by hand to the one b uses now. If the service matched by number alone, this
    // withdrawal would end b's subscription.
    stale->commands()[0]->cmdId = 1;
    stale->unsubscribe();
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(sim.wsSubscriptions().size(), 1u);
    // The count follows the calls and not the live subscriptions: b raised it to 1 and the stale
    // withdrawal lowers it to 0, while b still receives values.
    EXPECT_EQ(service->subscriberCount(), 0) << "the count still falls";

    sim.pushTelemetry(QStringLiteral("DEVICE"), kDevice, Json::parse(R"({"image": "p.jpg"})"));
    // seen[1] is b, so this update shows that its subscription survived the stale withdrawal.
    ASSERT_TRUE(waitUntil([&] { return seen[1]->updates.size() == 1; }));

    runTask(client->logout());
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionCount() == 0; }));
    EXPECT_FALSE(service->isActive());
}

TEST_F(TelemetryWsTest, AnExpiredTokenIsRenewedBeforeConnectingAndARefusedRenewalSignsOut)
{
    const auto expired = sim.signInExpired();
    runTask(client->setUserFromJwtToken(expired.token, expired.refreshToken));
    // Leaves out the requests made so far, so the list below holds only what connecting caused.
    sim.clearRequests();
    auto a = subscriber();
    a->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // The order matters: the token is renewed over HTTP first, and only then is the socket
    // requested.
    EXPECT_EQ(sentRequests(), (QStringList {QStringLiteral("POST /api/auth/token"), QStringLiteral("GET /api/ws")}));
    // The client holds the renewed token by now, so the frame must carry that one and not the
    // expired one.
    EXPECT_EQ(sim.wsFrames().back().frame["authCmd"]["token"], client->jwtToken()->toStdString());
    a->unsubscribe();

    runTask(client->setUserFromJwtToken(sim.signInExpired().token, sim.signInExpired().refreshToken));
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    sim.clearRequests();
    sim.refuseRefresh();
    auto b = subscriber();
    b->subscribe();
    // A refused renewal ends the session, which shows as the client having no token.
    ASSERT_TRUE(waitUntil([&] { return !client->jwtToken().has_value(); }, std::chrono::seconds(5)));
    testsupport::spinEventLoop(std::chrono::milliseconds(1200)); // the sign-out takes a second
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/api/ws")).empty());
    EXPECT_FALSE(service->isActive());
}

TEST_F(TelemetryWsTest, AConnectionStillWaitingForItsTokenIsDroppedWhenTheSessionEnds)
{
    const auto expired = sim.signInExpired();
    runTask(client->setUserFromJwtToken(expired.token, expired.refreshToken));
    // Delaying the renewal by 300 ms leaves the connection attempt waiting for its token while the
    // next sign-in replaces the session.
    sim.delayNext(QStringLiteral("POST"), QStringLiteral("/api/auth/token"), 300);
    auto a = subscriber();
    a->subscribe();
    const auto fresh = sim.signIn(QStringLiteral("viewer@example.com"));
    runTask(client->setUserFromJwtToken(fresh.token, fresh.refreshToken));
    // 500 ms outlast the delayed reply, so an attempt that was still alive would have connected by
    // now.
    testsupport::spinEventLoop(std::chrono::milliseconds(500));
    EXPECT_EQ(sim.wsConnectionsAccepted(), 0) << "no connection for the session that ended";

    auto b = subscriber();
    b->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // Frame 0 is the first on any connection, so nothing was sent for the old session before it.
    EXPECT_EQ(sim.wsFrames()[0].frame["authCmd"]["token"], fresh.token.toStdString());
}

TEST_F(TelemetryWsTest, NoTokenTextReachesTheConsoleOrTheLog)
{
    // The log history is static and shared with earlier tests in this process, so it is emptied
    // first.
    AppLog::clearLogs();
    ConsoleCapture console;
    auto a = subscriber();
    a->subscribe();
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // A frame of no known kind is printed with its content, which makes it a direct way for a
    // token to reach the console.
    sim.pushWsText(QStringLiteral("{\"token\": \"") + tokens.token + QStringLiteral("\"}"));
    // The close forces a second connection with its own auth frame, so the reconnect path is
    // covered too.
    sim.closeWebSockets(4003, QStringLiteral("bye"));
    ASSERT_TRUE(waitUntil([&] { return sim.wsConnectionsAccepted() == 2 && sim.wsSubscriptions().size() == 1; },
        std::chrono::seconds(5)));
    runTask(client->logout());
    const QString printed = console.text();
    console.restore();
    EXPECT_TRUE(printed.contains(QStringLiteral("Failed to process websocket message content")));
    QStringList secrets {tokens.token, tokens.refreshToken};
    for (const auto& frame : sim.wsFrames()) {
        if (frame.frame.contains("authCmd")) {
            // Adds the tokens that were really sent, in case one differs from the pair issued at
            // sign-in.
            secrets << QString::fromStdString(frame.frame["authCmd"]["token"].get<std::string>());
        }
    }
    for (const QString& secret : secrets) {
        // A JWT has three parts separated by dots, and section 2 is the last one, the signature.
        // Searching for it alone also finds a token that was printed only in part.
        const QString signature = secret.section(QLatin1Char('.'), 2);
        EXPECT_FALSE(printed.contains(signature));
        for (const LogMessage& m : AppLog::historyLogs()) {
            EXPECT_FALSE(m.message.contains(signature)) << m.message.toStdString();
        }
    }
}

TEST_F(TelemetryWsTest, AttributeScopesAndNotificationMerging)
{
    EXPECT_THROW(TelemetrySubscriber::createEntityAttributesSubscription(
                     QStringLiteral("LATEST"), DeviceId(kDevice), kLinkKeys, *service),
        JsonReadError);
    auto attributes = TelemetrySubscriber::createEntityAttributesSubscription(
        QStringLiteral("server_scope"), DeviceId(kDevice), {QStringLiteral("active")}, *service);
    // The cast gives null for any other kind of command, so the next line checks that an attribute
    // scope leads to an attributes command.
    const auto* cmd = dynamic_cast<const AttributesSubscriptionCmd*>(attributes->commands()[0].get());
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->scope, AttributeScope::SERVER_SCOPE);

    std::vector<NotificationsUpdate> delivered;
    int counts = 0;
    QObject::connect(attributes.get(), &TelemetrySubscriber::notificationsStream,
        [&](const NotificationsUpdate& u) { delivered.push_back(u); });
    QObject::connect(attributes.get(), &TelemetrySubscriber::notificationCountStream,
        [&](const NotificationCountUpdate&) { ++counts; });
    // The notifications differ only in their id, which is what the order check below compares.
    const auto notification = [](const char* id) {
        Json n = Json::parse(R"({"requestId": {"entityType": "NOTIFICATION_REQUEST", "id": "r"},
            "recipientId": {"entityType": "USER", "id": "u"}, "subject": "S", "text": "T", "type": "GENERAL",
            "status": "SENT"})");
        n["id"] = Json::parse(R"({"entityType": "NOTIFICATION"})");
        n["id"]["id"] = id;
        return PushNotification::fromJson(n);
    };
    NotificationsUpdate all;
    all.totalUnreadCount = 1;
    all.notifications = std::vector<PushNotification> {notification("n1")};
    // Updates are handed straight to the subscriber, so merging is tested without a connection.
    attributes->onCmdUpdate(all);
    NotificationsUpdate one;
    one.totalUnreadCount = 2;
    one.update = notification("n2");
    attributes->onCmdUpdate(one);
    ASSERT_EQ(delivered.size(), 2u);
    // The second update held n2 alone, but the subscriber delivers the merged list: n2, then n1.
    ASSERT_EQ(delivered[1].notifications->size(), 2u);
    EXPECT_EQ(delivered[1].notifications->at(0).id->id(), QStringLiteral("n2")) << "the new one goes first";
    // Each of the two updates signals the unread count as well as the list.
    EXPECT_EQ(counts, 2);

    // Attribute subscriptions get their current values from the platform.
    auto received = std::make_shared<std::vector<SubscriptionUpdate>>();
    // Connected before subscribe(), or the first values could be missed.
    QObject::connect(attributes.get(), &TelemetrySubscriber::dataStream,
        [received](const SubscriptionUpdate& u) { received->push_back(u); });
    attributes->subscribe();
    ASSERT_TRUE(waitUntil([&] { return received->size() == 1; }));
    EXPECT_EQ(received->at(0).data.at(QStringLiteral("active"))[0].value, QStringLiteral("true"));
}

TEST_F(TelemetryWsTest, AnOversizeMessageEndsTheConnectionWhichComesBack)
{
    auto a = liveSubscriberWithQuickReconnects();

    ConsoleCapture console;
    // 17 * 1024 * 1024 is 17825792 characters, one byte each in UTF-8. The simulator does not
    // close the socket here; the message itself ends the connection.
    sim.pushWsText(QString(17 * 1024 * 1024, QLatin1Char('x')));
    // The result is kept and asserted only after restore(), so a failure is reported on the real
    // console together with the captured text.
    const bool back = waitUntil([&] { return sim.wsConnectionsAccepted() == 2 && sim.wsSubscriptions().size() == 1; },
        std::chrono::seconds(20));
    const QString printed = console.text();
    console.restore();
    ASSERT_TRUE(back) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Received message is too big"))) << printed.toStdString();
    EXPECT_EQ(seen[0]->errors.size(), 1u);
    EXPECT_EQ(seen[0]->reconnects, 1);
}

TEST_F(TelemetryWsTest, WithoutTheWebSocketModuleTheConnectionFailsAndComesBackOnceTheModuleLoads)
{
    // Has to exist before subscribe(), since the first connection attempt already looks for the
    // module.
    testsupport::AbsentWebSocketModule module;
    TelemetryTimings fast;
    fast.reconnectDelay = std::chrono::milliseconds(100);
    service->setTimings(fast);
    auto a = subscriber();
    a->subscribe();
    ASSERT_TRUE(waitUntil([&] { return seen[0]->errors.size() == 1; }));
    // The error names the path that was tried, so a user can see which module is absent.
    EXPECT_TRUE(seen[0]->errors[0].contains(module.path())) << seen[0]->errors[0].toStdString();
    EXPECT_EQ(sim.wsConnectionsAccepted(), 0);

    // Each attempt after a loss looks for the module again.
    ASSERT_TRUE(module.provide());
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // Several attempts may fail before the module can be loaded, but they all belong to one loss:
    // one error event at its start and one reconnect signal at its end.
    EXPECT_EQ(seen[0]->reconnects, 1);
    EXPECT_EQ(seen[0]->errors.size(), 1u) << "one error event per loss";
}
