#pragma once

// A small HTTP/1.1 client for the engine's requests to a device: one keep-alive
// connection, POST with a JSON body, time-outs, and a stop flag that ends a wait
// within a tenth of a second.

#include "core/input_limits.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace hub {

// A transport failure: refused or dropped connection, time-out, malformed reply.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The wait was ended by the stop flag.
class HttpStopped : public std::runtime_error {
public:
    HttpStopped()
        : std::runtime_error("stopped")
    {
    }
};

// "http://host[:port][/prefix]" taken apart. Only plain http is spoken.
struct HttpAddress {
    std::string host; // without brackets for IPv6
    std::uint16_t port = 80;
    std::string pathPrefix; // "" or "/prefix" without a trailing slash

    // Throws HttpError for another scheme or a malformed address.
    static HttpAddress parse(const std::string& baseUrl);
};

struct HttpResponse {
    int status = 0;
    std::string body;
};

// The limits of one exchange: the whole reply must arrive within `deadline` (however
// slowly it trickles in) with a body of at most `maxBodyBytes`.
struct HttpLimits {
    std::chrono::milliseconds connectTimeout {4800};
    std::chrono::milliseconds deadline = inputlimits::kReplyDeadline;
    std::size_t maxBodyBytes = static_cast<std::size_t>(inputlimits::kEngineReplyBytes);
};

// Reads one HTTP/1.1 reply (status line, headers, then a body framed by
// Content-Length, by chunks or by the end of the stream) from the front of `buffer`,
// and removes it from there. `readMore` appends bytes to `buffer` and answers false at
// the end of the stream. Throws HttpError for a malformed reply, one whose body exceeds
// `maxBodyBytes` ("... is larger than 256 MB") or one that ends early ("... was cut
// off"); lets what `readMore` throws pass. `keepAlive` says whether the connection may
// carry another request.
HttpResponse readHttpReply(
    std::string& buffer, const std::function<bool()>& readMore, std::size_t maxBodyBytes, bool& keepAlive);

class HttpConnection {
public:
    HttpConnection(HttpAddress address, const std::atomic<bool>* stop, HttpLimits limits = {});
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // POSTs `body` to the address's prefix + `path`. A reused connection that the
    // peer closed in the meantime is reopened once. Throws HttpError or HttpStopped.
    HttpResponse post(const std::string& path, const std::string& body);

    void close();

private:
    void connect();
    void sendAll(const std::string& data, std::chrono::steady_clock::time_point deadline);
    // Reads more bytes into m_buffer; false at end of stream.
    bool readMore(std::chrono::steady_clock::time_point deadline);
    // Waits until the socket is ready; throws HttpError(`lateText`) at the deadline.
    void waitFor(bool writable, std::chrono::steady_clock::time_point deadline, const std::string& lateText);

    HttpAddress m_address;
    HttpLimits m_limits;
    const std::atomic<bool>* m_stop;
    std::intptr_t m_socket = -1;
    std::string m_buffer; // bytes received and not yet consumed
};

} // namespace hub
