/*
 * Checks how HttpPipeline turns a request into a URL and how it reports replies that go wrong. One
 * deliberately awkward request is compared first as a built URL and then as the request line a
 * local TCP server receives, so both must match the same constant. The last test runs the pipeline
 * against a peer that misbehaves in several ways and compares each failure text, with limits short
 * enough for a test run.
 */
#include "platform/http_pipeline.h"
#include "support/coro_test.h"
#include "support/hostile_peer.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace brenmor_client;

namespace {

// Covers the three query forms: std::nullopt gives a bare key, an empty QString gives "keys=", and
// a value with separators must be escaped. The id holds characters that would otherwise split the
// path or start a query or fragment.
HttpRequest oddRequest()
{
    HttpRequest request;
    request.path = QStringLiteral("/api/asset/") + encodePathSegment(QStringLiteral("a/b?c #%"));
    request.query = {{QStringLiteral("accessToken"), std::nullopt}, {QStringLiteral("keys"), QString()},
        {QStringLiteral("k"), QStringLiteral("a,b&c=d")}};
    return request;
}

// In the id "a/b?c #%" the slash becomes %2F, the question mark %3F, the blank %20, the hash %23
// and the percent sign %25. The comma, ampersand and equals sign in the last value are escaped
// too.
const QByteArray kTarget = "/api/asset/a%2Fb%3Fc%20%23%25?accessToken&keys=&k=a%2Cb%26c%3Dd";

} // namespace

TEST(HttpPipelineTest, IdsStayOneSegmentAndTheQueryKeepsOrderBareKeysAndEmptyValues)
{
    QNetworkAccessManager network;
    // The base URL ends in a slash and the path starts with one, yet the expected URL has a single
    // slash there. No server is needed, since urlFor() only builds the address.
    HttpPipeline pipeline(&network, QStringLiteral("http://127.0.0.1:9/"), {}, {});
    EXPECT_EQ(pipeline.urlFor(oddRequest()).toEncoded(), "http://127.0.0.1:9" + kTarget);
}

TEST(HttpPipelineTest, TheRequestLineOnTheWireIsTheEncodedTarget)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray requestLine;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &requestLine] {
            // readyRead can fire before the line is complete and again for later headers. The
            // guard waits for a whole line and answers once.
            if (!socket->canReadLine() || !requestLine.isEmpty()) {
                return;
            }
            requestLine = socket->readLine().trimmed();
            // The zero length lets the client finish the reply without waiting for the connection
            // to close.
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        });
    });
    QNetworkAccessManager network;
    HttpPipeline pipeline(&network, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), {}, {});
    try {
        testsupport::runTask(pipeline.send(oddRequest()));
        ADD_FAILURE() << "a 404 passed";
    } catch (const HttpFailure& failure) {
        ASSERT_TRUE(failure.response().has_value());
        EXPECT_EQ(failure.response()->statusCode, 404);
    }
    EXPECT_EQ(requestLine, "GET " + kTarget + " HTTP/1.1");
}

namespace {

// Turns the outcome into text the caller can compare. A request that succeeds returns "<success>",
// which matches no expected failure and so shows up in the test output.
QString pipelineFailure(const QString& baseUrl)
{
    QNetworkAccessManager network;
    // The 1500 ms and the 4 MB appear again in the expected texts below, so they must change
    // together. The 20 seconds given to runTask are a wider limit around them.
    const HttpTimeouts limits {std::chrono::seconds(15), std::chrono::milliseconds(1500), 4 * 1024 * 1024};
    HttpPipeline pipeline(&network, baseUrl, limits, {});
    HttpRequest request;
    request.path = QStringLiteral("/api/auth/user");
    try {
        testsupport::runTask(pipeline.send(request), std::chrono::seconds(20));
    } catch (const HttpFailure& failure) {
        EXPECT_FALSE(failure.response().has_value()) << failure.what(); // never a reply to read
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("<success>");
}

} // namespace

TEST(HttpPipelineTest, HostileRepliesFailWithTheirTextWithinTheDeadlineAndCap)
{
    testsupport::HostilePeer peer;
    ASSERT_TRUE(peer.start());
    for (testsupport::Hostility hostility : testsupport::hostileReplies()) {
        SCOPED_TRACE(testsupport::hostilityName(hostility));
        const testsupport::HostileOutcome outcome
            = testsupport::readAgainst(peer, hostility, [&] { return pipelineFailure(peer.url()); });
        // The pipeline keeps its own time-out text.
        const QString expected = hostility == testsupport::Hostility::drip
            ? QStringLiteral("Request timed out after 1500 ms")
            : testsupport::guardedFailure(
                hostility, QStringLiteral("the platform"), QStringLiteral("4 MB"), std::chrono::milliseconds(1500));
        // The failure text begins with the method and path, which tells a reader of the log which
        // call went wrong.
        EXPECT_TRUE(outcome.failure.startsWith(QStringLiteral("GET /api/auth/user: ")));
        testsupport::expectBoundedFailure(outcome, expected, std::chrono::milliseconds(1500), 16 * 1024 * 1024);
    }
}
