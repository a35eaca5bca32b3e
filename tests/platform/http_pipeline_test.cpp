#include "platform/http_pipeline.h"
#include "support/coro_test.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace brenmor_client;

namespace {

HttpRequest oddRequest()
{
    HttpRequest request;
    request.path = QStringLiteral("/api/asset/") + encodePathSegment(QStringLiteral("a/b?c #%"));
    request.query = {{QStringLiteral("accessToken"), std::nullopt}, {QStringLiteral("keys"), QString()},
        {QStringLiteral("k"), QStringLiteral("a,b&c=d")}};
    return request;
}

const QByteArray kTarget = "/api/asset/a%2Fb%3Fc%20%23%25?accessToken&keys=&k=a%2Cb%26c%3Dd";

} // namespace

TEST(HttpPipelineTest, IdsStayOneSegmentAndTheQueryKeepsOrderBareKeysAndEmptyValues)
{
    QNetworkAccessManager network;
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
            if (!socket->canReadLine() || !requestLine.isEmpty()) {
                return;
            }
            requestLine = socket->readLine().trimmed();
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
