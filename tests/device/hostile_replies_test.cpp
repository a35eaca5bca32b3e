// The device readers against a hostile peer on loopback: deep nesting, an oversize or
// endless body, a drip, a truncated and an aborted reply each fail with their own
// text, within the reader's deadline and size cap, without stalling the event loop.
#include "core/json.h"
#include "device/device_call_error.h"
#include "device/direct_device_request.h"
#include "device/wy_api_client.h"
#include "support/coro_test.h"
#include "support/hostile_peer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

using namespace std::chrono_literals;
using testsupport::HostilePeer;
using testsupport::Hostility;
using testsupport::runTask;

namespace {

constexpr auto kDeadline = 1500ms;

QCoro::Task<> rpcCall(QString base)
{
    WyApiClient client(WyApiClient::Options {kDeadline, 4800ms});
    client.rebase(base);
    QCoro::Task<WifiInfo> call = client.getWifi();
    co_await std::move(call);
}

QCoro::Task<> plainEndpoint(QString base)
{
    WyApiClient client(WyApiClient::Options {kDeadline, 4800ms});
    client.rebase(base);
    QCoro::Task<JsonValue> call = client.getCloudConfig();
    co_await std::move(call);
}

// As the connection manager's check reads it: the body, then JSON.
QCoro::Task<> directRequest(QString base)
{
    QCoro::Task<QByteArray> request
        = directDeviceRequest(QUrl(base + QStringLiteral("/api/rpc")), QByteArray("{}"), 4800ms, kDeadline);
    const QByteArray body = co_await std::move(request);
    (void)parseJson(body);
}

struct Reader {
    const char* name;
    QCoro::Task<> (*call)(QString base);
};

const Reader kReaders[] = {
    {"rpc", &rpcCall},
    {"plain endpoint", &plainEndpoint},
    {"direct request", &directRequest},
};

} // namespace

TEST(DeviceHostileRepliesTest, EveryReaderFailsWithItsTextWithinItsDeadlineAndCap)
{
    HostilePeer peer;
    ASSERT_TRUE(peer.start());
    for (const Reader& reader : kReaders) {
        for (Hostility hostility : testsupport::hostileReplies()) {
            SCOPED_TRACE(std::string(reader.name) + " / " + testsupport::hostilityName(hostility));
            const testsupport::HostileOutcome outcome = testsupport::readAgainst(peer, hostility, [&] {
                try {
                    runTask(reader.call(peer.url()), 20s);
                } catch (const std::exception& e) {
                    return QString::fromUtf8(e.what());
                }
                return QStringLiteral("<success>");
            });
            const QString expected = testsupport::guardedFailure(
                hostility, QStringLiteral("the device"), QStringLiteral("4 MB"), kDeadline);
            // The reader stopped taking the body soon after its cap.
            testsupport::expectBoundedFailure(outcome, expected, kDeadline, 16 * 1024 * 1024);
        }
    }
}

TEST(DeviceHostileRepliesTest, AFailedStatusIsStillABadStatusWithTheDevicesReply)
{
    HostilePeer peer;
    ASSERT_TRUE(peer.start());
    peer.hostility = Hostility::serverError;
    try {
        runTask(rpcCall(peer.url()));
        FAIL() << "expected a transport error";
    } catch (const DeviceTransportError& e) {
        EXPECT_EQ(e.kind(), DeviceTransportError::Kind::badStatus);
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->body(), parseJson(std::string(R"({"msg":"hostile failure"})")));
    }
}

TEST(DeviceHostileRepliesTest, APictureReplyMayBeLargerThanOtherReplies)
{
    HostilePeer peer;
    ASSERT_TRUE(peer.start());
    // A 9 MiB Base64 picture in its reply: too large for any other call, taken whole by
    // the picture call so that the picture's own decoder can refuse it.
    const QByteArray picture(9 * 1024 * 1024, 'A');
    peer.body = R"({"code":"200","msg":"success","data":{"base64":")" + picture + R"("}})";
    WyApiClient client(WyApiClient::Options {20s, 4800ms});
    client.rebase(peer.url());
    const DeviceHttpResponse reply = runTask(client.getLatestPicture(0), 30s);
    EXPECT_EQ(reply.body()["data"]["base64"].get_ref<const std::string&>().size(), picture.size());
    try {
        runTask(client.postRpc(WyApiClient::envelope(QStringLiteral("getWifi"), Json::object())), 30s);
        FAIL() << "expected the size cap";
    } catch (const DeviceTransportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("larger than 4 MB"))) << e.message().toStdString();
    }
}

TEST(DeviceHostileRepliesTest, AnEndlessReplyStopsAtTheCapWhileTheUiThreadIsBusy)
{
    // The peer sends from a thread of its own; this thread, the UI thread of the
    // client, stays away from its event loop until the peer can send no more.
    testsupport::ThreadedHostilePeer peer(Hostility::endlessChunked);
    ASSERT_TRUE(peer.start());
    WyApiClient client(WyApiClient::Options {60s, 4800ms});
    client.rebase(peer.url());
    QCoro::Task<WifiInfo> call = client.getWifi();
    ASSERT_TRUE(testsupport::waitUntil([&] { return peer.bytesWritten() > 0; }, 20s));

    constexpr std::int64_t kCap = 4 * 1024 * 1024;
    // Beyond the cap, only what the two ends of a loopback connection buffer (the
    // receiving end grows to 32 MB here) and the peer's own queue.
    constexpr std::int64_t kBound = kCap + 48 * 1024 * 1024;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    std::int64_t written = peer.bytesWritten();
    auto grew = std::chrono::steady_clock::now();
    while (written <= kBound && std::chrono::steady_clock::now() - grew < 2s
        && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(10ms);
        if (const std::int64_t now = peer.bytesWritten(); now != written) {
            written = now;
            grew = std::chrono::steady_clock::now();
        }
    }
    EXPECT_LE(written, kBound) << "the client took the body on while it was busy";
    EXPECT_LT(std::chrono::steady_clock::now(), giveUp) << "the peer neither stalled nor passed the bound";

    // Once the event loop runs, the reply fails for its size.
    try {
        runTask(std::move(call), 30s);
        FAIL() << "the endless reply was taken";
    } catch (const DeviceTransportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("larger than 4 MB"))) << e.message().toStdString();
    }
}
