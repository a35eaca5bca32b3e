// The platform push channel: latest-value updates become the device channel's
// messages, in the order displacement, run state, picture, event.
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/platform_websocket.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using brenmor_client::TsValue;
using testsupport::runTask;

namespace {

// Stands in for a telemetry subscription without a socket: it records the calls made on it, and
// the tests emit update, failed and finished on it by hand.
class FakeSubscription : public LatestValueSubscription {
public:
    bool subscribed = false;
    bool unsubscribed = false;
    bool refuse = false;

    void subscribe() override
    {
        // Thrown before the flag is set, so a refused subscription never counts as subscribed.
        if (refuse) {
            throw std::runtime_error("telemetry socket closed");
        }
        subscribed = true;
    }
    void unsubscribe() override
    {
        unsubscribed = true;
        // Emitted inside the call, so the channel hears of the end while it is still
        // disconnecting. It must tell this end, which it asked for, from one that comes by itself,
        // because only the latter closes the stream.
        emit finished();
    }
};

// Hands out fake subscriptions and notes each request, so tests can check what was asked for and
// reach the newest subscription through last.
class FakeTelemetryLink : public PlatformTelemetryLink {
public:
    bool signedIn = true;
    bool refuse = false;
    QList<std::pair<QString, QStringList>> created;
    // Not owned: the caller of createLatestValueSubscription gets the object, and this pointer
    // dangles once that owner destroys it. A new connect makes it valid again.
    FakeSubscription* last = nullptr;

    bool authenticated() const override { return signedIn; }
    std::unique_ptr<LatestValueSubscription> createLatestValueSubscription(QString entity, QStringList keys) override
    {
        created.append({entity, keys});
        auto subscription = std::make_unique<FakeSubscription>();
        // The setting is copied at creation, so changing it on the link affects later
        // subscriptions only.
        subscription->refuse = refuse;
        last = subscription.get();
        return subscription;
    }
};

// Builds an update from key and value-list pairs and keeps their order, so a test can choose the
// order in which keys arrive.
LatestValueUpdate update(std::initializer_list<std::pair<const char*, QList<TsValue>>> values)
{
    LatestValueUpdate u;
    for (const auto& [key, list] : values) {
        u.data.append({QString::fromLatin1(key), list});
    }
    return u;
}

// The text is passed on as it stands; JSON values such as a picture or an event are given as
// strings and parsed by the channel.
TsValue value(std::int64_t ts, const QString& text)
{
    return TsValue {ts, text};
}

// SetUp connects the channel, so link->last is valid from the first line of a test. Signals are
// emitted directly on this thread, and the tests check messages and errors right after the emit
// without waiting.
class PlatformWebsocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = std::make_shared<FakeTelemetryLink>();
        stream = std::make_shared<WebSocketMessageStream>();
        QObject::connect(stream.get(), &WebSocketMessageStream::message, stream.get(),
            [this](const WebSocketMessagePtr& m) { messages << m; });
        QObject::connect(
            stream.get(), &WebSocketMessageStream::error, stream.get(), [this](const QString& e) { errors << e; });
        channel = std::make_unique<PlatformWebsocket>(QStringLiteral("dev-1"), stream, link);
        runTask(channel->connect());
        // Removes the lines of the connect, which would otherwise mix with those a test looks for.
        clearLogs();
    }

    // The names in order of arrival, so one comparison checks kind, number and order together.
    QStringList types() const
    {
        QStringList out;
        for (const auto& m : messages) {
            out << m->typeName();
        }
        return out;
    }

    // Returns all lines in the log history, with no filter by level.
    QStringList debugLines() const
    {
        QStringList out;
        for (const LogMessage& m : AppLog::historyLogs()) {
            out << m.message;
        }
        return out;
    }

    std::shared_ptr<FakeTelemetryLink> link;
    std::shared_ptr<WebSocketMessageStream> stream;
    std::unique_ptr<PlatformWebsocket> channel;
    QList<WebSocketMessagePtr> messages;
    QStringList errors;
};

TEST_F(PlatformWebsocketTest, SubscribesToTheSixKeysOfTheDevice)
{
    ASSERT_EQ(link->created.size(), 1);
    EXPECT_EQ(link->created[0].first, QStringLiteral("dev-1"));
    // Joined into one string, so the order of the keys is fixed as well as their number.
    EXPECT_EQ(link->created[0].second.join(QLatin1Char(',')),
        QStringLiteral("displacement,wyChildId,wyParentId,cruiseMeasureState,image,Event"));
    EXPECT_TRUE(link->last->subscribed);
    EXPECT_TRUE(channel->isOpen());
}

TEST_F(PlatformWebsocketTest, ADisplacementNeedsItsTargetAndTakesTheLastValues)
{
    // Of the two displacement values the last one counts, for both its content and its time: ts is
    // 5, not 1, and not the 4 of wyChildId. Without wyParentId the cameraId is the number 0.
    emit link->last->update(
        update({{"displacement", {value(1, R"({"sigmaX": 9})"), value(5, R"({"sigmaX": 0.5, "sigmaY": -0.25})")}},
            {"wyChildId", {value(4, QStringLiteral("T7"))}}}));
    ASSERT_EQ(types(), QStringList {QStringLiteral("DisplacementMessage")});
    EXPECT_EQ(messageAs<DisplacementMessage>(messages[0])->telemetry.json(),
        Json::parse(
            R"({"Displacements": [{"sigmaX": 0.5, "sigmaY": -0.25, "targetId": "T7", "ts": 5, "cameraId": 0}]})"));

    emit link->last->update(update({{"displacement", {value(8, R"({"sigmaX": 1})")}},
        {"wyChildId", {value(8, QStringLiteral("T8"))}}, {"wyParentId", {value(8, QStringLiteral("1"))}}}));
    // A camera id that was sent stays the string "1", unlike the numeric 0 used when it is absent.
    EXPECT_EQ(messageAs<DisplacementMessage>(messages[1])->telemetry.json()["Displacements"][0]["cameraId"], "1");

    // Without the target: nothing, logged, and not an unknown update.
    emit link->last->update(update({{"displacement", {value(9, R"({"sigmaX": 1})")}}}));
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(debugLines().contains(QStringLiteral("接收到未知标靶的数据")));
    // A displacement without its target gives no message, but its key is known, so the line for
    // unknown updates must not appear as well.
    EXPECT_FALSE(debugLines().contains(QStringLiteral("PlatformWebsocket: 未知消息")));
}

TEST_F(PlatformWebsocketTest, MessagesOfOneUpdateComeInTheirOrder)
{
    const QString picture = QStringLiteral(R"({"base64": "AAE=", "cameraId": 1, "width": 640, "height": 480})");
    // The keys are deliberately given in another order than the expected messages, which shows
    // that the channel sets the order and not the update.
    emit link->last->update(
        update({{"image", {value(3, picture)}}, {"cruiseMeasureState", {value(3, QStringLiteral("testing"))}},
            {"wyChildId", {value(3, QStringLiteral("T1"))}}, {"displacement", {value(3, R"({"sigmaX": 1})")}},
            {"Event", {value(3, R"({"eventType": "RefPointCalcError", "ts": 3, "msg": "lost"})")}}}));
    EXPECT_EQ(types(),
        (QStringList {QStringLiteral("DisplacementMessage"), QStringLiteral("DeviceStatusMessage"),
            QStringLiteral("ImageDataMessage"), QStringLiteral("RefPointCalcErrorMessage")}));
    EXPECT_EQ(messageAs<DeviceStatusMessage>(messages[1])->status, QStringLiteral("3"));
    EXPECT_EQ(messageAs<ImageDataMessage>(messages[2])->picture, QStringLiteral("AAE="));
    EXPECT_EQ(messageAs<ImageDataMessage>(messages[2])->cameraId, 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlatformWebsocketTest, RunStateWordsMapToWireStatuses)
{
    // The two lists are paired by index. Sleeping has no wire status and gives an empty string,
    // and so does Idle, because the match is case-sensitive.
    const QStringList words
        = {"initializing", "measuring", "idle", "testing", "accuracyCalibration", "sleeping", "Idle"};
    const QStringList statuses = {"0", "1", "2", "3", "4", "", ""};
    for (qsizetype i = 0; i < words.size(); ++i) {
        EXPECT_EQ(PlatformWebsocket::statusOfRunState(words[i]), statuses[i]) << words[i].toStdString();
    }
}

TEST_F(PlatformWebsocketTest, UnknownUpdatesAreLoggedKeyByKeyAndCounted)
{
    // A target id alone gives no message, so this is the first unknown update and gets id 0.
    emit link->last->update(update({{"wyChildId", {value(1, QStringLiteral("T1"))}}}));
    // Neither key yields a message: sleeping has no status and the picture is not JSON. The whole
    // update is unknown and gets id 1.
    emit link->last->update(update({{"cruiseMeasureState", {value(2, QStringLiteral("sleeping"))}},
        {"image", {value(2, QStringLiteral("not json"))}}}));
    // A status followed by an event of an unknown type: only the status, and handled.
    emit link->last->update(update({{"cruiseMeasureState", {value(3, QStringLiteral("idle"))}},
        {"Event", {value(3, R"({"eventType": "Other", "ts": 3})")}}}));
    EXPECT_EQ(types(), QStringList {QStringLiteral("DeviceStatusMessage")});
    const QStringList lines = debugLines();
    // Two and not three: the last update gave a status message, so its unknown event does not make
    // it an unknown update.
    EXPECT_EQ(lines.count(QStringLiteral("PlatformWebsocket: 未知消息")), 2);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("id:0,key:wyChildId,value:[") + TsValue {1, QStringLiteral("T1")}.toString() + "]"));
    bool second = false;
    for (const QString& line : lines) {
        // Only the count and the key are compared; the rest of the line holds the value.
        second = second || line.startsWith(QStringLiteral("id:1,key:image,value:"));
    }
    EXPECT_TRUE(second);

    // A new connection counts from 0 again.
    runTask(channel->connect());
    clearLogs();
    // link->last now points to the subscription made by the second connect, which is the one the
    // channel listens to.
    emit link->last->update(update({{"wyParentId", {value(4, QStringLiteral("0"))}}}));
    EXPECT_TRUE(debugLines().contains(
        QStringLiteral("id:0,key:wyParentId,value:[") + TsValue {4, QStringLiteral("0")}.toString() + "]"));
}

TEST_F(PlatformWebsocketTest, ErrorsAndTheEndOfTheStream)
{
    LatestValueUpdate failed;
    failed.errorCode = 7;
    failed.errorMsg = QStringLiteral("Subscription limit reached");
    // The message goes to the stream's error signal and the code only to the log, so both places
    // are checked.
    emit link->last->update(failed);
    EXPECT_EQ(errors, QStringList {QStringLiteral("Subscription limit reached")});
    EXPECT_TRUE(debugLines().contains(QStringLiteral("PlatformWebsocket error-errorCode: 7")));

    // A code without a message is no error: the update is read as any other.
    LatestValueUpdate codeOnly = update({{"cruiseMeasureState", {value(1, QStringLiteral("idle"))}}});
    codeOnly.errorCode = 3;
    emit link->last->update(codeOnly);
    EXPECT_EQ(types(), QStringList {QStringLiteral("DeviceStatusMessage")});

    emit link->last->failed(QStringLiteral("socket lost"));
    // The second error is the lost socket; the update with only a code added none.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_TRUE(debugLines().contains(QStringLiteral("PlatformWebsocket error: socket lost")));
    bool closed = false;
    // Connected only after the failure was emitted, so the flag can be set by nothing but
    // finished.
    QObject::connect(stream.get(), &WebSocketMessageStream::closed, stream.get(), [&] { closed = true; });
    emit link->last->finished();
    EXPECT_TRUE(closed);
}

TEST_F(PlatformWebsocketTest, DisconnectUnsubscribesAndKeepsTheStreamOpen)
{
    FakeSubscription* subscription = link->last;
    bool closed = false;
    QObject::connect(stream.get(), &WebSocketMessageStream::closed, stream.get(), [&] { closed = true; });
    // The local pointer is cleared when the object is destroyed, so the check below never touches
    // freed memory.
    QObject::connect(subscription, &QObject::destroyed, stream.get(), [&] { subscription = nullptr; });
    channel->disconnect();
    EXPECT_FALSE(channel->isOpen());
    // No event loop runs between disconnect and this check, so the subscription has to be
    // destroyed within the call itself.
    EXPECT_EQ(subscription, nullptr); // unsubscribed and gone
    EXPECT_FALSE(closed);
    // The same stream serves the second connection, which is why disconnect must leave it open.
    // Only dispose closes it.
    runTask(channel->connect());
    channel->dispose();
    EXPECT_TRUE(closed);
}

TEST(PlatformWebsocketConnect, RefusesWithoutEntityOrSignIn)
{
    auto link = std::make_shared<FakeTelemetryLink>();
    // Turns each attempt into a text, either the exception's or "connected", so an unexpected
    // success shows up as a plain mismatch.
    const auto failure = [&](const QString& uuid) {
        // No stream is given, so these refusals must not depend on having one.
        PlatformWebsocket channel(uuid, nullptr, link);
        try {
            runTask(channel.connect());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("connected");
    };
    EXPECT_EQ(failure(QString()), QStringLiteral("PlatformWebsocket: deviceUuid is empty"));
    link->signedIn = false;
    EXPECT_EQ(failure(QStringLiteral("dev")), QStringLiteral("PlatformWebsocket: not authenticated"));
    link->signedIn = true;
    link->refuse = true;
    // The subscription's own exception reaches the caller of connect with its text unchanged.
    EXPECT_EQ(failure(QStringLiteral("dev")), QStringLiteral("telemetry socket closed"));
    // Only the third attempt got as far as asking the link for a subscription; the empty id and
    // the missing sign-in were refused before that.
    EXPECT_EQ(link->created.size(), 1);
}

} // namespace
