// The engine's HTTP client against a hostile peer on loopback: each hostile reply
// fails with its text within the deadline and the size cap, on the engine's own thread.
#include "hub/http_client.h"
#include "hub/record_page.h"
#include "support/coro_test.h"
#include "support/hostile_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using testsupport::Hostility;

namespace {

// One record request as the sync job makes it, on a thread of its own while this
// thread's event loop serves the peer; the failure's text.
std::string recordRequestFailure(quint16 port)
{
    std::atomic<bool> stop {false};
    std::atomic<bool> done {false};
    // Stays in place if nothing is thrown. It equals none of the expected texts, so a hostile
    // reply that is accepted fails the test.
    std::string failure = "<success>";
    std::thread worker([&] {
        try {
            hub::HttpLimits limits;
            limits.deadline = 1500ms;
            limits.maxBodyBytes = 4 * 1024 * 1024;
            hub::HttpConnection connection(
                hub::HttpAddress::parse("http://127.0.0.1:" + std::to_string(port)), &stop, limits);
            const hub::HttpResponse response = connection.post("/api/rpc", "{}");
            hub::parseRecordPage(response.body);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Set last, after the failure text is written. The text itself is read only after join(),
        // so the two threads do not touch it at the same time.
        done = true;
    });
    // Keeps this thread's event loop running so that the peer can answer. Should 20 seconds pass,
    // the stop flag below tells the connection to give up, and join() then waits for the worker,
    // which uses this function's locals.
    testsupport::waitUntil([&] { return done.load(); }, 20s);
    stop = true;
    worker.join();
    return failure;
}

// The numbers in these texts follow from the limits set in recordRequestFailure, 4 MB and 1500 ms,
// so both places have to change together.
const char* expectedText(Hostility hostility)
{
    switch (hostility) {
    case Hostility::deepJson:
        return "Malformed record page from the device: nested deeper than 256 levels";
    // An oversized body and chunks without end both run into the same cap.
    case Hostility::oversize:
    case Hostility::endlessChunked:
        return "The device's reply is larger than 4 MB";
    case Hostility::drip:
        return "No complete reply from the device within 1500 ms";
    default:
        return "The device's reply was cut off";
    }
}

} // namespace

TEST(HubHttpClientTest, HostileRepliesFailWithTheirTextWithinTheDeadlineAndCap)
{
    testsupport::HostilePeer peer;
    ASSERT_TRUE(peer.start());
    for (Hostility hostility : testsupport::hostileReplies()) {
        SCOPED_TRACE(testsupport::hostilityName(hostility));
        const testsupport::HostileOutcome outcome = testsupport::readAgainst(
            peer, hostility, [&] { return QString::fromStdString(recordRequestFailure(peer.port())); });
        EXPECT_EQ(outcome.failure.toStdString(), expectedText(hostility));
        // The 1500 ms deadline with three seconds to spare for a slow machine.
        EXPECT_LT(outcome.elapsed, 4500ms);
        // The peer can write more than the 4 MB cap, since the sockets buffer what is not yet
        // read. The bound still shows that the client stopped reading.
        EXPECT_LT(outcome.bytesWritten, 16 * 1024 * 1024);
    }
}

TEST(HubHttpClientTest, TheReplyReaderTakesWhatAWellFramedReplySays)
{
    // Covers the three ways a body can end: by its length, by a last chunk of size 0, or by the
    // end of the connection. In the two cases beyond the cap no body follows, so the announced
    // size alone must be enough to refuse: FFFFFFFFFF is about a terabyte, 99999999 about 95 MB.
    const struct {
        const char* name;
        std::string bytes;
        std::string body; // "!" + text: the failure expected
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", "{}"},
        {"chunks with extension and trailer",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "1;x=y\r\n{\r\n1\r\n}\r\n0\r\nX-T: 1\r\n\r\n",
            "{}"},
        {"to the end", "HTTP/1.0 200 OK\r\n\r\n{}", "{}"},
        {"chunk beyond the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n",
            "!The device's reply is larger than 1 MB"},
        {"length beyond the cap", "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n",
            "!The device's reply is larger than 1 MB"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
            "!Malformed reply from the device"},
        {"last chunk missing", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{\r\n",
            "!The device's reply was cut off"},
        {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n{}", "!The device's reply was cut off"},
        {"no status line", "hello\r\n\r\n", "!Malformed reply from the device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer;
        std::size_t fed = 0;
        const std::string& bytes = c.bytes;
        // Handed over three bytes at a time, as a slow peer would.
        const std::function<bool()> more = [&] {
            if (fed >= bytes.size()) {
                return false;
            }
            // append takes only what is left, so the last piece may be shorter. fed can then pass
            // the size, which is why the test above uses >=.
            buffer.append(bytes, fed, 3);
            fed += 3;
            return true;
        };
        bool keepAlive = true;
        std::string outcome;
        try {
            // This cap of 1024 * 1024 bytes is the "1 MB" in the expected texts.
            outcome = hub::readHttpReply(buffer, more, 1024 * 1024, keepAlive).body;
        } catch (const hub::HttpError& e) {
            // The mark in front keeps a failure apart from a body with the same text.
            outcome = std::string("!") + e.what();
        }
        EXPECT_EQ(outcome, c.body);
    }
}
