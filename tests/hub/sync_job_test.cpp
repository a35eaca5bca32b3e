// The sync job run directly against devices that misbehave in ways the record
// source server does not: chunked replies, refusals, records out of order.
#include "hub/record_protocol.h"
#include "hub/sync_job.h"
#include "support/coro_test.h"
#include "support/temp_app_dirs.h"
#include "telemetry_fixture.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <mutex>
#include <thread>

using namespace enginetest;

namespace {

// Answers each request it reads (one per connection read burst) with the next
// canned reply body, in the transfer form asked for.
class CannedDevice : public QObject {
public:
    // Both constructor and slots belong to the thread that creates the device, so requests are
    // answered only while that thread processes events.
    explicit CannedDevice(bool chunked)
        : m_chunked(chunked)
    {
        // Port 0 asks the system for a free port. Listening starts here, so port() gives the real
        // number as soon as the constructor returns.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    void add(std::string body) { m_bodies.push_back(std::move(body)); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket* socket)
    {
        // A request may arrive split over several reads, so unread bytes stay in m_pending until a
        // whole request is there. The buffer belongs to the device, not to one socket, which suits
        // a client that sends one request at a time.
        m_pending += socket->readAll();
        // One read may also hold more than one request, so the loop runs until what is left is
        // incomplete.
        for (;;) {
            const qsizetype headerEnd = m_pending.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                return;
            }
            const qsizetype lengthAt = m_pending.toLower().indexOf("content-length:");
            const qsizetype lineEnd = m_pending.indexOf("\r\n", lengthAt);
            // 15 is the length of "content-length:". From "Content-Length: 42" this takes " 42",
            // trims it and gives 42. The search ran on a lowercased copy because header names may
            // come in any case; offsets are the same in both.
            const qsizetype length = m_pending.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toLongLong();
            // The 4 is the blank line's own bytes. With headerEnd at 100 and a length of 42, the
            // request is complete at 146 bytes.
            if (m_pending.size() < headerEnd + 4 + length) {
                return;
            }
            m_pending.remove(0, headerEnd + 4 + length);
            // When the queue has run out the client still gets an empty object, so an unexpected
            // extra request shows up as a bad reply and not as a hang.
            const std::string body = m_bodies.empty() ? std::string("{}") : m_bodies.front();
            if (!m_bodies.empty()) {
                m_bodies.pop_front();
            }
            QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            if (m_chunked) {
                reply += "Transfer-Encoding: chunked\r\n\r\n";
                // Seven-byte pieces cut through keys and numbers: a 16-byte body goes out as 7, 7
                // and 2. An empty body skips the loop and sends only the closing chunk.
                for (std::size_t i = 0; i < body.size(); i += 7) {
                    const std::string piece = body.substr(i, 7);
                    // Chunk sizes are hexadecimal, and the ";x=y" extension after the size must be
                    // skipped by the reader.
                    reply += QByteArray::number(static_cast<qulonglong>(piece.size()), 16) + ";x=y\r\n";
                    reply += QByteArray::fromStdString(piece) + "\r\n";
                }
                // The zero chunk ends the body, but a trailer line still follows before the final
                // blank line.
                reply += "0\r\nX-Trailer: 1\r\n\r\n";
            } else {
                reply += "Content-Length: " + QByteArray::number(static_cast<qulonglong>(body.size())) + "\r\n\r\n";
                reply += QByteArray::fromStdString(body);
            }
            socket->write(reply);
        }
    }

    QTcpServer m_server;
    std::deque<std::string> m_bodies;
    QByteArray m_pending;
    bool m_chunked;
};

// Runs the job on a second thread and hands back its final progress, leaving the calling thread
// free to serve the device.
SyncProgress runInThread(const SyncRequest& request)
{
    std::atomic<bool> stop {false};
    std::atomic<bool> done {false};
    SyncProgress last;
    hub::SyncOptions options;
    // A retry would draw the next queued body, or the empty object, and change the outcome a test
    // expects.
    options.retries = 0;
    std::thread worker([&] {
        last = hub::runSync(
            request, stop, [](const SyncProgress&) {}, options);
        done = true;
    });
    // A bare join here would block the thread that CannedDevice answers from, and the worker would
    // wait for a reply that cannot come. The join below still follows a timeout, because the
    // worker writes to locals of this function.
    testsupport::waitUntil([&] { return done.load(); }, std::chrono::seconds(60));
    worker.join();
    return last;
}

// Both records and next are pasted in as raw JSON: a text cursor must bring its own quotes, as in
// "\"2000\"", and empty records give an empty array.
std::string page(std::int64_t total, const std::string& records, const char* next = "null")
{
    return R"({"code":"200","msg":"success","data":{"targetId":"T1","total":)" + std::to_string(total)
        + R"(,"records":[)" + records + R"(],"nextCursor":)" + next + "}}";
}

class SyncJobTest : public ::testing::Test {
protected:
    SyncRequest request(quint16 port) const
    {
        // The folder is read at each call, so a test can point it elsewhere before asking for a
        // request.
        return SyncRequest {"http://127.0.0.1:" + std::to_string(port), folder.toStdString(), {"T1"}, {}, {}};
    }

    testsupport::TempAppDirs dirs;
    // Built from dirs, which must therefore stay declared above it.
    QString folder = dirs.appSupport() + QStringLiteral("/dev");
};

} // namespace

TEST_F(SyncJobTest, ChunkedRepliesAreRead)
{
    CannedDevice device(true);
    // The replies are used in order: a total without records, two records with a cursor, then the
    // last record with a null cursor.
    device.add(page(3, ""));
    device.add(page(3, "[1000,0.5,1,2,3,4,0,1],[2000,-0.5,1,2,3,4,1,0]", "\"2000\""));
    device.add(page(3, "[3000,1e-3,1,2,3,4,0,0]"));
    const SyncProgress end = runInThread(request(device.port()));
    EXPECT_EQ(end.state, SyncState::finished) << end.error.value_or("");
    const auto stored = storedRecords(folder, "T1");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1], (DisplacementRecordModel {"T1", 2000, -0.5, 1, 2, 3, 4, true, false}));
    EXPECT_EQ(stored[2].sigmaX, 0.001);
    // One chain row covers the whole range, from the smallest 64-bit time up to 3000, the time of
    // the last record.
    EXPECT_EQ(chainRows(folder),
        (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> {
            {"T1", std::numeric_limits<std::int64_t>::min(), 3000}}));
}

TEST_F(SyncJobTest, BadPagesFailTheSyncWithoutStoringThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        // Left empty where the parser's own wording follows the prefix; only the prefix is then
        // compared.
        std::string error;
    };
    const Case cases[] = {
        {"refusal", {R"({"code":"500","msg":"busy","data":null})"}, "The device refused the record request: busy"},
        {"out of order", {page(2, ""), page(2, "[2000,0,0,0,0,0,0,0],[1000,0,0,0,0,0,0,0]")},
            "The device sent records out of order or outside the range"},
        {"cursor stuck", {page(2, ""), page(2, "", "\"1\"")}, "The device did not advance its record cursor"},
        {"short record", {page(1, ""), page(1, "[1000,0,0,0,0,0,0]")},
            "Malformed record page from the device: a record must have 8 fields"},
        {"flag 2", {page(1, ""), page(1, "[1000,0,0,0,0,0,2,0]")},
            "Malformed record page from the device: a record flag must be 0 or 1"},
        {"real time", {page(1, ""), page(1, "[1000.5,0,0,0,0,0,0,0]")},
            "Malformed record page from the device: a record's time must be an integer"},
        {"text value", {page(1, ""), page(1, R"([1000,"0",0,0,0,0,0,0])")},
            "Malformed record page from the device: unexpected text"},
        {"no total", {R"({"code":"200","data":{"records":[]}})"}, "Malformed record page from the device: no total"},
        {"not JSON", {"{\"code\":\"200\",\"data\":{\"total\":1,"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh directories for each case, so nothing stored by one can be seen by the next.
        testsupport::TempAppDirs caseDirs;
        folder = caseDirs.appSupport() + QStringLiteral("/dev");
        CannedDevice device(false);
        for (const std::string& body : c.bodies) {
            device.add(body);
        }
        const SyncProgress end = runInThread(request(device.port()));
        EXPECT_EQ(end.state, SyncState::failed);
        ASSERT_TRUE(end.error.has_value());
        if (c.error.empty()) {
            EXPECT_EQ(end.error->rfind("Malformed record page from the device: ", 0), 0u) << *end.error;
        } else {
            EXPECT_EQ(*end.error, c.error);
        }
        // The out-of-order page starts with an acceptable record at 2000; it must not be kept
        // either, since a page is stored whole or not at all.
        EXPECT_TRUE(storedRecords(folder, "T1").empty());
        EXPECT_TRUE(chainRows(folder).empty());
    }
}
