#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// A simulated update host for tests: HTTPS on 127.0.0.1 with the test certificate of
// tests/data/update. Each path answers as configured: a body with or without a length,
// a connection that breaks midway, or a slow trickle.
class UpdateHostSim : public QTcpServer {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        bool withLength = true; // else the body ends when the connection closes
        qint64 breakAfter = -1; // close the connection after this many body bytes
        int chunkSize = 0; // > 0: send the body in chunks ...
        int chunkDelayMs = 0; // ... this far apart
    };

    UpdateHostSim();

    // The origin, "https://127.0.0.1:<port>".
    QString origin() const;
    void setRoute(const QString& path, Response response);
    void setJson(const QString& path, const QByteArray& json);
    int requestCount(const QString& path) const { return m_requests.value(path); }

    // The test CA that signed the server's certificate.
    static QSslCertificate testCa();

protected:
    void incomingConnection(qintptr handle) override;

private:
    QSslCertificate m_cert;
    QSslKey m_key;
    QHash<QString, Response> m_routes;
    QHash<QString, int> m_requests;
};
