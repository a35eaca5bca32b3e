#pragma once

// A minimal HTTP server on 127.0.0.1 that serves a RecordSource on POST "/api/rpc",
// with switches that delay replies and cut connections midway.

#include "record_source.h"

#include <QObject>

#include <chrono>
#include <memory>

class QHttpServer;

class RecordSourceServer : public QObject {
    Q_OBJECT
public:
    explicit RecordSourceServer(RecordSource source, QObject* parent = nullptr);
    ~RecordSourceServer() override;

    // Listens on 127.0.0.1 (port 0: any free port); returns the port, 0 on failure.
    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }

    RecordSource& source() { return m_source; }

    // Every reply waits this long.
    void setDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    // After `pages` replies that carried records, the next `times` requests for records
    // (-1: all of them) get half a reply and a closed connection. Total-only requests
    // are always answered.
    void setDropAfterPages(int pages, int times = -1);

    int recordPagesServed() const { return m_pagesServed; }
    std::int64_t recordsServed() const { return m_recordsServed; }
    int connectionsDropped() const { return m_dropped; }
    int requestsServed() const { return m_requests; }

private:
    RecordSource m_source;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    std::chrono::milliseconds m_delay {0};
    int m_dropAfter = -1;
    int m_dropTimes = -1;
    int m_pagesServed = 0;
    std::int64_t m_recordsServed = 0;
    int m_dropped = 0;
    int m_requests = 0;
};
