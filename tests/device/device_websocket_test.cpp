// The device push channel against the simulated device: the identity check before any
// frame is read, the messages of each frame kind, bad frames, and the socket's end.
#include "core/log.h"
#include "core/uncaught_error.h"
#include "device/device_websocket.h"
#include "device/wy_api_client.h"
#include "device_simulator.h"
#include "support/absent_web_socket_module.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono_literals;
using devicesim::DeviceSimulator;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Gives each test its own simulated device and message stream, and gathers whatever comes out of
// them: decoded messages, stream errors and errors reported to the global handler. Tests create
// the channel themselves, then wait on these lists, because frames arrive only while the event
// loop runs.
class DeviceWebsocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short push intervals keep the waits brief. Tests that count frames exactly raise them to
        // an hour.
        devicesim::DeviceSimOptions options;
        options.model = QStringLiteral("J3");
        options.dnsSd = false;
        options.pushInterval = 50ms;
        options.environmentInterval = 100ms;
        options.eventDelayMs = 20;
        sim = std::make_unique<DeviceSimulator>(options);
        // A port of 0 means the simulator did not start. A fatal failure here makes the framework
        // skip the test body.
        ASSERT_NE(sim->start(), 0);
        stream = std::make_shared<WebSocketMessageStream>();
        QObject::connect(stream.get(), &WebSocketMessageStream::message, stream.get(),
            [this](const WebSocketMessagePtr& m) { messages << m; });
        QObject::connect(
            stream.get(), &WebSocketMessageStream::error, stream.get(), [this](const QString& e) { errors << e; });
        // The handler is global and captures this fixture, so the earlier one is kept for
        // TearDown() to put back.
        previousHandler = setUncaughtErrorHandler([this](const QString& text) { uncaught << text; });
    }

    // Without this, the next uncaught error would be sent to a fixture that no longer exists.
    void TearDown() override { setUncaughtErrorHandler(previousHandler); }

    // The address is that of the simulator, but the id is the caller's choice, because the channel
    // compares it with the id the device reports.
    Device savedDevice(const QString& id) const
    {
        Device d;
        d.deviceId = id;
        d.ipAddress = QStringLiteral("127.0.0.1");
        d.port = sim->port();
        return d;
    }

    // Counts by decoded type: messageAs gives null for a message of another kind.
    template <typename T> int count() const
    {
        int n = 0;
        for (const auto& m : messages) {
            n += messageAs<T>(m) ? 1 : 0;
        }
        return n;
    }

    // Searches from the newest message back and returns null when none of the type has come.
    // Callers that use the result directly must first have waited for one.
    template <typename T> std::shared_ptr<const T> last() const
    {
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (auto m = messageAs<T>(*it)) {
                return m;
            }
        }
        return nullptr;
    }

    // Pushes a frame of `megabytes` MB (white space, then a status "2") and a status "4"
    // after it: both arrive, in order.
    void expectALargeFrameInOrder(int megabytes)
    {
        // JSON allows leading white space, so the padding makes the frame large without changing
        // what it means.
        sim->pushText(QByteArray(megabytes * 1024 * 1024, ' ') + R"({"Attributes":{"wyDeviceStatus":"2"}})");
        sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"4"}})"));
        // The null test comes first, as no status need have arrived by now. The closing "4" shows
        // that the large frame before it has been dealt with.
        ASSERT_TRUE(waitUntil(
            [&] { return last<DeviceStatusMessage>() && last<DeviceStatusMessage>()->status == QLatin1String("4"); }));
        QStringList statuses;
        for (const auto& m : messages) {
            if (const auto status = messageAs<DeviceStatusMessage>(m)) {
                statuses << status->status;
            }
        }
        ASSERT_GE(statuses.size(), 2);
        // The last status is the "4" just awaited, so the one before it has to be the "2" of the
        // large frame. A lost or overtaken frame would put something else here.
        EXPECT_EQ(statuses[statuses.size() - 2], QStringLiteral("2"));
    }

    std::unique_ptr<DeviceSimulator> sim;
    std::shared_ptr<WebSocketMessageStream> stream;
    // Kept in order of arrival, which several tests rely on.
    QList<WebSocketMessagePtr> messages;
    QStringList errors;
    QStringList uncaught;
    std::function<void(const QString&)> previousHandler;
};

// Follows one healthy connection from the check to the last push. Every wait is for a message on
// the stream, since the device answers a call and pushes its outcome separately.
TEST_F(DeviceWebsocketTest, DeliversEveryKindOfFrameFromTheProvenDevice)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    EXPECT_EQ(channel.address(), QStringLiteral("ws://127.0.0.1:%1/ws").arg(sim->port()));
    runTask(channel.connect());
    EXPECT_TRUE(channel.isOpen());

    // The frames sent on connection (run state, motor angles) were held during the check.
    ASSERT_TRUE(waitUntil([&] { return count<DeviceStatusMessage>() >= 1 && count<MotorAngleMessage>() >= 1; }));
    // Looks at the first message, not the latest: the run state sent on connection must come out
    // ahead of everything else after the check.
    EXPECT_EQ(messageAs<DeviceStatusMessage>(messages[0])->status, QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] {
        return count<DisplacementMessage>() >= 2 && count<EnvironmentalMessage>() >= 1
            && count<ResourceStatusMessage>() >= 1;
    }));
    // messages also holds this message, so the reference stays valid after the pointer returned by
    // last() is gone.
    const Json& telemetry = last<DisplacementMessage>()->telemetry.json();
    ASSERT_EQ(telemetry["Displacements"].size(), 2u);
    EXPECT_EQ(telemetry["Displacements"][0]["targetId"], "T01");
    EXPECT_TRUE(last<EnvironmentalMessage>()->telemetry.json()["DeviceEnvStatus"]["ts"].is_number_integer());

    // Calls that make the device push: a picture, events, a run state, a moving motor.
    WyApiClient client;
    client.rebase(sim->baseUrl());
    // The reply to the call is not looked at. The picture itself is expected as a message on the
    // push channel.
    runTask(client.getLatestPicture(0));
    ASSERT_TRUE(waitUntil([&] { return count<ImageDataMessage>() == 1; }));
    const auto picture = last<ImageDataMessage>();
    EXPECT_EQ(picture->cameraId, 0);
    const QByteArray jpeg = QByteArray::fromBase64(picture->picture.toLatin1());
    EXPECT_GT(jpeg.size(), 1000);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")); // start of image
    EXPECT_TRUE(jpeg.endsWith("\xFF\xD9")); // end of image

    // T77 is the odd one out. The result must list only T01 and T02, and a separate error message
    // must arrive as well, so the wait is for both.
    runTask(client.postRpc(WyApiClient::envelope(
        "initRefTargets", Json::parse(R"({"targets":[{"targetId":"T01"},{"targetId":"T02"},{"targetId":"T77"}]})"))));
    ASSERT_TRUE(waitUntil([&] { return last<TargetCalcRefPointResultMessage>() && last<RefPointCalcErrorMessage>(); }));
    EXPECT_EQ(last<TargetCalcRefPointResultMessage>()->successfulTargets,
        (QStringList {QStringLiteral("T01"), QStringLiteral("T02")}));

    // Sends the simulator one of its own calibrations back, so that it will accept it.
    const Json calibration = sim->device().calibrations()[0];
    runTask(client.postRpc(WyApiClient::envelope("wyFactoryCalibration", calibration)));
    ASSERT_TRUE(waitUntil([&] { return last<FactoryCalibrationMessage>() != nullptr; }));
    EXPECT_TRUE(last<FactoryCalibrationMessage>()->success);
    EXPECT_EQ(last<FactoryCalibrationMessage>()->camera, 0);

    runTask(client.wyStopMeasure(0));
    ASSERT_TRUE(waitUntil([&] { return last<DeviceStatusMessage>()->status == QLatin1String("2"); }));

    // Counted before the call, so that frames pushed during the move are not already included.
    const int motorFrames = count<MotorAngleMessage>();
    runTask(client.postRpc(WyApiClient::envelope("wyMoveMotor", Json::parse(R"({"motorId":2,"angle":30,"vel":5})"))));
    // Waits for the final angle. Two or more new motor frames by then mean that at least one came
    // before the end of the move.
    ASSERT_TRUE(waitUntil([&] { return last<MotorAngleMessage>()->attributes.json()["motor2Angle"] == 30.0; }));
    EXPECT_GT(count<MotorAngleMessage>(), motorFrames + 1); // the angle was pushed on the way

    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(QLatin1Char('\n')).toStdString(); // accuracyCalibrated is ignored
}

TEST_F(DeviceWebsocketTest, RefusesADeviceWithAnotherIdBeforeReadingAnyFrame)
{
    // The saved device keeps the real id while the simulator reports another, which is what
    // happens when an address now belongs to different hardware.
    sim->faults().reportedDeviceId = QStringLiteral("WY-OTHER");
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    try {
        runTask(channel.connect());
        FAIL() << "expected the identity check to fail";
    } catch (const DeviceIdentityError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral(
                "设备id对不上,为避免损坏数据,断开连接,期望的设备id: WYSIM0000001,实际连接的设备id: WY-OTHER"));
        EXPECT_EQ(e.actualId(), QStringLiteral("WY-OTHER"));
    }
    EXPECT_FALSE(channel.isOpen());
    // The absence of a message gives no signal to wait for, so a frame is pushed and the event
    // loop gets 200 ms in which it could wrongly arrive.
    sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"3"}})"));
    testsupport::spinEventLoop(200ms);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sim->pushConnectionCount() == 0; }));

    sim->faults().reportedDeviceId.clear();
    // Here the id is the number 7, not a string. It cannot be compared at all, so the error says
    // the check failed instead of naming two ids.
    sim->setReply(QStringLiteral("/api/attribute"), Json::parse(R"({"code":"200","data":{"client":{"deviceId":7}}})"));
    try {
        runTask(channel.connect());
        FAIL() << "expected the identity check to fail";
    } catch (const DeviceIdentityError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("验证设备id失败,为避免损坏数据,断开连接"));
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeviceWebsocketTest, FailsWhenTheDeviceCannotBeReached)
{
    sim->setRefuseConnections(true);
    DeviceWebsocket refused(savedDevice(sim->device().deviceId()), stream);
    EXPECT_THROW(runTask(refused.connect()), DeviceTransportError);

    // A server that accepts the connection and never answers the upgrade.
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket, so the client gets through
    // and then waits for an upgrade reply that does not come.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Device d = savedDevice(QStringLiteral("X"));
    d.port = silent.serverPort();
    DeviceWebsocket::Options options;
    // Shortened so the test need not sit out the default time limit.
    options.openTimeout = 300ms;
    DeviceWebsocket slow(d, stream, options);
    try {
        runTask(slow.connect());
        FAIL() << "expected a time-out";
    } catch (const DeviceTransportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("WebSocket连接超时: ws://127.0.0.1:%1/ws").arg(silent.serverPort()));
    }
}

TEST_F(DeviceWebsocketTest, WithoutTheWebSocketModuleTheConnectFailsAndTheNextConnectLoadsIt)
{
    // Has to exist before connect(), so that the first attempt finds no module to load.
    testsupport::AbsentWebSocketModule module;
    DeviceWebsocket::Options options;
    options.openTimeout = 500ms;
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream, options);
    try {
        runTask(channel.connect());
        FAIL() << "expected a failed connection";
    } catch (const DeviceTransportError& e) {
        EXPECT_EQ(e.kind(), DeviceTransportError::Kind::connectionFailed);
        const QString prefix = QStringLiteral("WebSocket连接失败: ws://127.0.0.1:%1/ws: ").arg(sim->port());
        // The message must name both the address and the module's path, so that a reader of the
        // log can tell a missing module from a device that is off.
        EXPECT_TRUE(e.message().startsWith(prefix) && e.message().contains(module.path())) << e.message().toStdString();
    }
    EXPECT_FALSE(channel.isOpen());

    ASSERT_TRUE(module.provide());
    // Uses the same channel again: the first failure must not be remembered, and the module must
    // be looked for afresh.
    runTask(channel.connect());
    EXPECT_TRUE(channel.isOpen());
    ASSERT_TRUE(waitUntil([&] { return count<DeviceStatusMessage>() >= 1; }));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DeviceWebsocketTest, DropsBadFramesAndKeepsListening)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    // Waiting for the status sent on connection fixes the starting count at one. The total of
    // three below depends on it.
    ASSERT_TRUE(waitUntil([&] { return count<DeviceStatusMessage>() == 1; }));
    sim->setPushInterval(1h);
    sim->faults().malformedFrames = true;
    sim->faults().binaryFrames = true;
    // With both faults on, this one push also brings a malformed and a binary frame. The status
    // "3" must still get through.
    sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"3"}})"));
    // Clears the faults so that the final "4" brings no further bad frames and the error count
    // stays at four.
    sim->faults() = {};
    sim->pushText(R"({"Event":{"eventType":"Other","ts":1}})");
    sim->pushText(R"([1, 2])");
    sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"4"}})"));
    ASSERT_TRUE(waitUntil([&] { return last<DeviceStatusMessage>()->status == QLatin1String("4"); }));
    // One on connection, then "3" and "4". The four bad frames add none.
    EXPECT_EQ(count<DeviceStatusMessage>(), 3);
    // The errors are checked by position, so they must be reported in the order the frames were
    // sent.
    ASSERT_EQ(uncaught.size(), 4) << uncaught.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(uncaught[0].startsWith(QStringLiteral("推送消息不是 JSON: ")));
    EXPECT_TRUE(uncaught[1].contains(QStringLiteral("binary frame")));
    EXPECT_TRUE(uncaught[2].startsWith(QStringLiteral("未知 Event 类型: ")));
    EXPECT_TRUE(uncaught[3].startsWith(QStringLiteral("推送消息不是 JSON 对象: ")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DeviceWebsocketTest, TheDevicesCloseEndsTheStreamButADisconnectDoesNot)
{
    bool closed = false;
    QObject::connect(stream.get(), &WebSocketMessageStream::closed, stream.get(), [&] { closed = true; });
    {
        DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
        runTask(channel.connect());
        // A disconnect from this side leaves the stream open, because the same stream is used for
        // the next connection.
        channel.disconnect();
        EXPECT_FALSE(channel.isOpen());
        EXPECT_TRUE(waitUntil([&] { return sim->pushConnectionCount() == 0; }));
        // Gives a late closed signal time to show up before the test claims there was none.
        testsupport::spinEventLoop(50ms);
        EXPECT_FALSE(closed);
        EXPECT_FALSE(stream->isClosed());

        // A new connection on the same stream; then the device drops the socket.
        runTask(channel.connect());
        sim->dropPushConnections();
        EXPECT_TRUE(waitUntil([&] { return closed; }));
    }
    auto other = std::make_shared<WebSocketMessageStream>();
    DeviceWebsocket disposed(savedDevice(sim->device().deviceId()), other);
    runTask(disposed.connect());
    // Unlike disconnect(), dispose() ends the stream as well, so its listeners learn that nothing
    // more will come.
    disposed.dispose();
    EXPECT_TRUE(other->isClosed());
    EXPECT_FALSE(disposed.isOpen());
}

// Collects the Qt warnings printed while it lives.
class WarningCatcher {
public:
    // Qt takes a plain function as its handler, so the texts have to live in a static list. It is
    // emptied here to drop those of an earlier catcher, and two catchers should not overlap.
    WarningCatcher()
    {
        s_caught = {};
        m_previous = qInstallMessageHandler(&WarningCatcher::handle);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList& caught() const { return s_caught; }

private:
    // The message type is ignored, so debug output is collected too, and nothing is passed on to
    // the previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { s_caught << text; }
    static inline QStringList s_caught;
    QtMessageHandler m_previous;
};

TEST_F(DeviceWebsocketTest, ClosingAfterTheDeviceDroppedTheSocketWritesNothingToIt)
{
    // The connection manager answers a socket error by disconnecting the channel at once.
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    // This runs inside the error signal itself, while the channel is still handling the lost
    // socket. The fixture's own slot was connected earlier and so has already recorded the error.
    QObject::connect(stream.get(), &WebSocketMessageStream::error, stream.get(), [&] { channel.disconnect(); });
    runTask(channel.connect());
    // Created after the connection is up, so only messages from the drop onwards count.
    const WarningCatcher warnings;
    sim->dropPushConnections();
    // Either signal will do, since a dropped socket may show up as an error or as the end of the
    // stream.
    EXPECT_TRUE(waitUntil([&] { return !errors.isEmpty() || stream->isClosed(); }));
    testsupport::spinEventLoop(100ms);
    EXPECT_FALSE(channel.isOpen());
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(u'\n').toStdString();
}

// Turns the outcome of connect() into text, so that a test can start it, act while it is under way
// and look at the result later. The channel is passed by pointer and must outlive the task.
QCoro::Task<QString> connectAndReport(DeviceWebsocket* channel)
{
    try {
        co_await channel->connect();
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QStringLiteral("connected");
}

TEST_F(DeviceWebsocketTest, ADisconnectDuringTheCheckEndsTheConnect)
{
    sim->faults().delay = 300ms; // the identity probe answers late
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    std::optional<QString> outcome;
    // The task starts running at once and goes on whenever the event loop does. The outcome stays
    // empty until connect() has finished or failed.
    auto task = connectAndReport(&channel).then([&](QString text) { outcome = text; });
    // A connection seen by the device means that the socket is open while the late probe is still
    // out, which is the moment the disconnect has to hit.
    ASSERT_TRUE(waitUntil([&] { return sim->pushConnectionCount() == 1; }));
    channel.disconnect();
    // The connect must finish rather than wait forever for a check that no longer matters. Any
    // failure text is accepted.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_NE(*outcome, QStringLiteral("connected"));
    EXPECT_FALSE(channel.isOpen());
}

} // namespace

TEST_F(DeviceWebsocketTest, FramesFloodedDuringASlowIdentityCheckAreBounded)
{
    // Silences the timed pushes, so that the flood is not mixed with other frames.
    sim->setPushInterval(1h);
    sim->setEnvironmentInterval(1h);
    // The identity answer comes only once the client has read every flooded frame (it
    // answers a ping sent after them), however slowly the machine runs.
    sim->holdReplies({QStringLiteral("/api/attribute")});
    DeviceWebsocket::Options options;
    // Long enough that the held reply does not run into the probe's own time limit on a slow
    // machine.
    options.probeConnectTimeout = 60s;
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream, options);
    std::optional<QString> outcome;
    auto task = connectAndReport(&channel).then([&](QString text) { outcome = text; });
    ASSERT_TRUE(waitUntil([&] { return sim->pushConnectionCount() == 1; }));
    for (int i = 0; i < 300; ++i) {
        sim->pushFrame(Json {{"Attributes", {{"wyDeviceStatus", std::to_string(i % 5)}}}});
    }
    sim->pingPushConnections();
    ASSERT_TRUE(waitUntil([&] { return sim->pongsReceived() == 1; }, 30s));
    // Confirms that the check is still open, so all 300 frames arrived while they could only be
    // held back.
    ASSERT_FALSE(outcome.has_value());
    sim->releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30s));
    EXPECT_EQ(*outcome, QStringLiteral("connected"));
    // The newest frames are kept, up to the bound; the log says how many went.
    EXPECT_EQ(messages.size(), 64);
    // The last frame has i = 299, and 299 % 5 = 4. Had the oldest frames been kept instead, the
    // newest would be missing here.
    EXPECT_EQ(messageAs<DeviceStatusMessage>(messages.constLast())->status, QStringLiteral("4"));
    bool dropLogged = false;
    for (const LogMessage& m : AppLog::historyLogs()) {
        dropLogged = dropLogged || m.message.contains(QStringLiteral("frames that arrived during the identity check"));
    }
    EXPECT_TRUE(dropLogged);
}

TEST_F(DeviceWebsocketTest, AMessageBeyondItsCapClosesTheConnectionWithItsReason)
{
    bool closed = false;
    QObject::connect(stream.get(), &WebSocketMessageStream::closed, stream.get(), [&] { closed = true; });
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    // One megabyte over the limit that the expected error text names.
    sim->pushText(QByteArray(17 * 1024 * 1024, 'x'));
    ASSERT_TRUE(waitUntil([&] { return closed; }, 20s));
    // Exactly one error must have been recorded by the time the stream closes, so that listeners
    // know the reason.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("larger than 16 MB"))) << errors[0].toStdString();
}

TEST_F(DeviceWebsocketTest, AFrameOfSeveralMegabytesArrivesWholeAndInOrder)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    sim->setPushInterval(1h);
    // Far larger than one read of the socket.
    expectALargeFrameInOrder(6);
}

TEST_F(DeviceWebsocketTest, ALargeFrameInAStreamOfSmallOnesArrivesWholeAndTheStreamGoesOn)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    // Keeps small frames coming every 2 ms, so the large one lands in the middle of a busy stream
    // rather than a quiet one.
    sim->setPushInterval(2ms);
    ASSERT_TRUE(waitUntil([&] { return count<DisplacementMessage>() >= 20; }));
    // Larger than what the socket buffers for frames of the usual size.
    expectALargeFrameInOrder(3);
    // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself
    // here.
    if (HasFatalFailure()) {
        return;
    }
    const int before = count<DisplacementMessage>();
    // Twenty more small frames show that the large one did not stall or end the stream.
    ASSERT_TRUE(waitUntil([&] { return count<DisplacementMessage>() >= before + 20; }));
    EXPECT_TRUE(uncaught.isEmpty()) << uncaught.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DeviceWebsocketTest, ADeeplyNestedFrameIsDroppedWithItsReason)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    sim->setPushInterval(1h);
    // The brackets balance, so this is valid JSON. Only its depth of 100000 is wrong, and the
    // reader must refuse it without recursing that far.
    sim->pushText(QByteArray(100000, '[') + QByteArray(100000, ']'));
    sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"4"}})"));
    ASSERT_TRUE(waitUntil(
        [&] { return last<DeviceStatusMessage>() && last<DeviceStatusMessage>()->status == QLatin1String("4"); }));
    ASSERT_FALSE(uncaught.isEmpty());
    EXPECT_TRUE(uncaught.constLast().contains(QStringLiteral("nested deeper than 256 levels")))
        << uncaught.constLast().toStdString();
}

TEST_F(DeviceWebsocketTest, AFrameOfMillionsOfEmptyItemsIsRefusedInOneLineAndTheStreamGoesOn)
{
    DeviceWebsocket channel(savedDevice(sim->device().deviceId()), stream);
    runTask(channel.connect());
    sim->setPushInterval(1h);
    // 15 MB, five million items: refused where the parse passes the value limit.
    QByteArray flood = R"({"Telemetry":{"Displacements":[{})";
    // Five million times three bytes, plus 36 around them, makes 15000036 bytes. That stays under
    // the 16 MB message cap, so it is the limit on values that refuses the frame.
    flood += QByteArray(",{}").repeated(5'000'000) + "]}}";
    sim->pushText(flood);
    sim->pushFrame(Json::parse(R"({"Attributes":{"wyDeviceStatus":"4"}})"));
    ASSERT_TRUE(waitUntil(
        [&] { return last<DeviceStatusMessage>() && last<DeviceStatusMessage>()->status == QLatin1String("4"); }, 30s));
    // One report for the whole frame, not one per item. The text is cut to 2000 characters so that
    // a failure does not flood the test output.
    ASSERT_EQ(uncaught.size(), 1) << uncaught.join(QLatin1Char('\n')).left(2000).toStdString();
    EXPECT_TRUE(uncaught[0].startsWith(
        QStringLiteral("推送消息被拒绝: the frame of %1 bytes holds more than 200000 values").arg(flood.size())))
        << uncaught[0].left(300).toStdString();
}
