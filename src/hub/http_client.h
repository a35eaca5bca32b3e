#pragma once

// A small HTTP/1.1 client for the engine's requests to a device: one keep-alive
// connection, POST with a JSON body, time-outs, and a stop flag that ends a wait
// within a tenth of a second.

#include <atomic>
#include <chrono>
#include <cstdint>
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

class HttpConnection {
public:
    HttpConnection(HttpAddress address, const std::atomic<bool>* stop);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    static constexpr std::chrono::milliseconds kConnectTimeout {4800};
    static constexpr std::chrono::milliseconds kRequestTimeout {30000};
    static constexpr std::size_t kMaxBodyBytes = 256u << 20;

    // POSTs `body` to the address's prefix + `path`. A reused connection that the
    // peer closed in the meantime is reopened once. Throws HttpError or HttpStopped.
    HttpResponse post(const std::string& path, const std::string& body);

    void close();

private:
    void connect();
    void sendAll(const std::string& data, std::chrono::steady_clock::time_point deadline);
    // Reads more bytes into m_buffer; false at end of stream.
    bool readMore(std::chrono::steady_clock::time_point deadline);
    void waitFor(bool writable, std::chrono::steady_clock::time_point deadline);
    HttpResponse readResponse(std::chrono::steady_clock::time_point deadline, bool& anyByte, bool& keepAlive);

    HttpAddress m_address;
    const std::atomic<bool>* m_stop;
    std::intptr_t m_socket = -1;
    std::string m_buffer; // bytes received and not yet consumed
};

} // namespace hub
