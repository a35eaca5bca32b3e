/*
 * Answers HTTPS requests from a table of routes. Each accepted connection becomes a QSslSocket
 * whose read handler collects the request head, counts the path, looks up its route and writes the
 * reply, whole or by timer. Each reply ends by closing or aborting the connection. Handshake,
 * reads and delayed writes all need a running event loop.
 */
#include "update_host_sim.h"

#include "support/test_data.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

UpdateHostSim::UpdateHostSim()
{
    m_cert = QSslCertificate(testsupport::readTestFile(QStringLiteral("update/localhost.crt")));
    m_key = QSslKey(testsupport::readTestFile(QStringLiteral("update/localhost.key")), QSsl::Rsa);
    // Port 0 lets the system pick a free port, which origin() then reports.
    listen(QHostAddress::LocalHost, 0);
}

QString UpdateHostSim::origin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void UpdateHostSim::setRoute(const QString& path, Response response)
{
    m_routes.insert(path, std::move(response));
}

void UpdateHostSim::setJson(const QString& path, const QByteArray& json)
{
    Response r;
    r.body = json;
    r.contentType = "application/json";
    setRoute(path, r);
}

QSslCertificate UpdateHostSim::testCa()
{
    return QSslCertificate(testsupport::readTestFile(QStringLiteral("update/test-ca.crt")));
}

void UpdateHostSim::incomingConnection(qintptr handle)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        socket->deleteLater();
        return;
    }
    socket->setLocalCertificate(m_cert);
    socket->setPrivateKey(m_key);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // The head may arrive over several readyRead signals, so the buffer is shared between calls
    // and lives as long as the connection's handler.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (!request->contains("\r\n\r\n")) {
            return;
        }
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        request->clear();
        const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
        // Counted before the route lookup, so a request answered with 404 counts too.
        m_requests[path] += 1;
        const auto it = m_routes.constFind(path);
        if (it == m_routes.constEnd()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const Response r = *it;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " OK\r\nContent-Type: " + r.contentType
            + "\r\nConnection: close\r\n";
        if (r.withLength) {
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        }
        head += "\r\n";
        socket->write(head);
        // Only the body is cut; a Content-Length written above still gives the full size, so the
        // client can tell that bytes are missing.
        const QByteArray body = r.breakAfter >= 0 ? r.body.left(r.breakAfter) : r.body;
        if (r.chunkSize <= 0) {
            socket->write(body);
            socket->flush();
            if (r.breakAfter >= 0) {
                // abort() discards unsent data, so the delay gives the flushed bytes time to
                // leave. The socket as context cancels the call if it is deleted first.
                QTimer::singleShot(50, socket, [socket] { socket->abort(); });
            } else {
                socket->disconnectFromHost();
            }
            return;
        }
        auto offset = std::make_shared<qint64>(0);
        // As a child of the socket, the timer ends with the connection. The first chunk goes out
        // after one interval, not at once.
        auto* timer = new QTimer(socket);
        timer->setInterval(r.chunkDelayMs);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, r] {
            const QByteArray chunk = body.mid(*offset, r.chunkSize);
            *offset += chunk.size();
            socket->write(chunk);
            if (*offset >= body.size()) {
                timer->stop();
                if (r.breakAfter >= 0) {
                    socket->abort();
                } else {
                    socket->disconnectFromHost();
                }
            }
        });
        timer->start();
    });
    // Comes last because the handshake needs the certificate and key set above.
    socket->startServerEncryption();
}
