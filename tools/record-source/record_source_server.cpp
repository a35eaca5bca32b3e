/*
 * Answers record requests over HTTP on the loopback address and can delay replies or break them
 * off to exercise a client's recovery. The route handler set up in the constructor does the work:
 * it parses the body, has the RecordSource build the reply, then cuts, sends or postpones it. The
 * counters it updates also steer it, since the number of pages served decides when cutting begins.
 */
#include "record_source_server.h"

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

RecordSourceServer::RecordSourceServer(RecordSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_server(std::make_unique<QHttpServer>())
{
    m_server->route("/api/rpc", QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            // Counted before parsing, so malformed and unknown requests are included.
            ++m_requests;
            Json body;
            try {
                body = parseJson(request.body());
            } catch (const std::exception&) {
                responder.write(
                    QByteArray(R"({"code":"400","msg":"malformed JSON","data":null})"), QByteArray("application/json"));
                return;
            }
            if (!RecordSource::isRecordRequest(body)) {
                responder.write(
                    QByteArray(R"({"code":"404","msg":"unknown method","data":null})"), QByteArray("application/json"));
                return;
            }
            std::int64_t records = 0;
            const std::string reply = m_source.handleRequest(body, &records);
            const Json params = body.value("params", Json::object());
            // Only an integer limit of 0 marks a total-only request. The contains check must come
            // first, because indexing a const Json with a missing key is not allowed.
            const bool wantsRecords = !params.is_object() || !params.contains("limit")
                || !params["limit"].is_number_integer() || params["limit"].get<std::int64_t>() != 0;
            QByteArray bytes = QByteArray::fromStdString(reply);

            // After setDropAfterPages(2, 1) two pages go out, the third request is cut and the
            // fourth is served. A negative m_dropTimes is not counted down, so cutting goes on.
            if (wantsRecords && m_dropAfter >= 0 && m_pagesServed >= m_dropAfter && m_dropTimes != 0) {
                if (m_dropTimes > 0) {
                    --m_dropTimes;
                }
                ++m_dropped;
                // Half a reply, then the connection goes away.
                QTcpSocket* socket = responder.socket();
                responder.writeStatusLine();
                responder.writeHeader("Content-Type", "application/json");
                // Announces the full size although half the bytes follow, which lets the client
                // recognise the body as truncated.
                responder.writeHeader("Content-Length", QByteArray::number(bytes.size()));
                responder.writeBody(bytes.constData(), bytes.size() / 2);
                socket->flush();
                socket->disconnectFromHost();
                return;
            }
            // Empty pages, errors and cut replies do not bring the cutting threshold closer.
            if (records > 0) {
                ++m_pagesServed;
                m_recordsServed += records;
            }
            if (m_delay.count() <= 0) {
                responder.write(bytes, QByteArray("application/json"));
                return;
            }
            // The socket is the timer's context: a connection closed meanwhile gets nothing.
            auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
            QTimer::singleShot(
                m_delay, held->socket(), [held, bytes] { held->write(bytes, QByteArray("application/json")); });
        });
}

// Defined here because QHttpServer is only forward-declared in the header, and unique_ptr needs
// the complete type to delete it.
RecordSourceServer::~RecordSourceServer() = default;

// The page counter is not reset: if five pages were already served, a threshold of 3 cuts the very
// next request for records.
void RecordSourceServer::setDropAfterPages(int pages, int times)
{
    m_dropAfter = pages;
    m_dropTimes = times;
}

quint16 RecordSourceServer::listen(quint16 port)
{
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port;
}
