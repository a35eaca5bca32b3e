/*
 * Sends HTTP/1.x POST requests to a device over one kept-alive TCP connection and reads each reply
 * whole into memory. post() builds the request, connects if no socket is open, sends the bytes and
 * lets readHttpReply() parse what readMore() appends to the shared m_buffer. The sockets are
 * non-blocking, so each wait goes through waitFor(), which applies the deadline and the stop flag.
 * Failures leave as HttpError and a requested stop as HttpStopped; post() closes the socket in
 * both cases, so a half-read stream is never reused.
 */
#include "hub/http_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
#define WY_POLL WSAPoll
#define WY_CLOSE closesocket
static int lastSocketError()
{
    return WSAGetLastError();
}
// True when the call only has to be repeated after a wait; any other code means the connection
// failed.
static bool wouldBlock(int e)
{
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
#else
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
#define WY_POLL poll
#define WY_CLOSE ::close
static int lastSocketError()
{
    return errno;
}
static bool wouldBlock(int e)
{
    // EINPROGRESS is the normal result of a non-blocking connect, and EINTR lets a call
    // interrupted by a signal be repeated.
    return e == EAGAIN || e == EWOULDBLOCK || e == EINPROGRESS || e == EINTR;
}
#endif

namespace hub {

namespace {

using Clock = std::chrono::steady_clock;
// Bounds how much may pile up while a delimiter is still missing: the end of the headers, a
// chunk-size line or a trailer line.
constexpr std::size_t kMaxHeaderBytes = static_cast<std::size_t>(inputlimits::kReplyHeaderBytes);

// Whole multiples of kMiB print as MB; one byte more and the full byte count is printed, so the
// limit in a message is never rounded.
std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t mib = static_cast<std::size_t>(inputlimits::kMiB);
    if (bytes >= mib && bytes % mib == 0) {
        return std::to_string(bytes / mib) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

// 30000 ms gives "30 s", while 1500 ms stays "1500 ms" and zero gives "0 ms".
std::string durationText(std::chrono::milliseconds duration)
{
    if (duration.count() >= 1000 && duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

[[noreturn]] void tooLarge(std::size_t maxBodyBytes)
{
    throw HttpError("The device's reply is larger than " + sizeText(maxBodyBytes));
}

[[noreturn]] void cutOff()
{
    throw HttpError("The device's reply was cut off");
}

bool iequals(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Accepts only a complete unsigned number: "1a" in base 16 gives 26, but "12x", a sign, a "0x"
// prefix, empty text or a value too big for size_t returns false.
bool parseSize(std::string_view text, int base, std::size_t& out)
{
    text = trim(text);
    if (text.empty()) {
        return false;
    }
    auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

#if defined(_WIN32)
struct WinsockInit {
    WinsockInit()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#endif

} // namespace

// Splits the address into host, port and path prefix: "dev:8080/api//" after the scheme gives host
// "dev", port 8080 and prefix "/api". Anything it cannot use throws HttpError.
HttpAddress HttpAddress::parse(const std::string& baseUrl)
{
    std::string_view s(baseUrl);
    constexpr std::string_view scheme = "http://";
    if (s.size() < scheme.size() || !iequals(s.substr(0, scheme.size()), scheme)) {
        throw HttpError("Unsupported device address: " + baseUrl);
    }
    s.remove_prefix(scheme.size());
    const std::size_t slash = s.find('/');
    std::string_view authority = s.substr(0, slash);
    // The npos case needs its own branch, since substr() throws when it starts past the end.
    std::string_view path = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
    HttpAddress a;
    std::string_view portText;
    // A bracketed host may itself contain colons, so the port is looked for only after the closing
    // bracket. The host is stored without brackets; post() puts them back for the Host header.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            throw HttpError("Malformed device address: " + baseUrl);
        }
        a.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                throw HttpError("Malformed device address: " + baseUrl);
            }
            portText = rest.substr(1);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        a.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
        }
    }
    // The host is copied into the request's Host header, where a space or line break would corrupt
    // the request.
    if (a.host.empty() || a.host.find_first_of("@ \t\r\n") != std::string::npos) {
        throw HttpError("Malformed device address: " + baseUrl);
    }
    // With no port, or nothing after the colon, the default in HttpAddress stays. Zero and values
    // above 65535 are refused before the narrowing cast.
    if (!portText.empty()) {
        std::size_t port = 0;
        if (!parseSize(portText, 10, port) || port == 0 || port > 65535) {
            throw HttpError("Malformed device address: " + baseUrl);
        }
        a.port = static_cast<std::uint16_t>(port);
    }
    // The prefix loses its trailing slashes because post() puts the request path directly behind
    // it.
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    // A "?" or "#" here would turn the path appended later into a query or fragment, and white
    // space would break the request line.
    if (path.find_first_of("?# \t\r\n") != std::string_view::npos) {
        throw HttpError("Malformed device address: " + baseUrl);
    }
    a.pathPrefix = std::string(path);
    return a;
}

HttpConnection::HttpConnection(HttpAddress address, const std::atomic<bool>* stop, HttpLimits limits)
    : m_address(std::move(address))
    , m_limits(limits)
    , m_stop(stop)
{
#if defined(_WIN32)
    // A function-local static runs the Winsock start-up once, before the first connection can open
    // a socket, even if several threads construct connections.
    static WinsockInit init;
#endif
}

HttpConnection::~HttpConnection()
{
    close();
}

// May be called repeatedly: -1 marks "no socket". Buffered bytes go too, as they belong to the
// stream that ends here.
void HttpConnection::close()
{
    if (m_socket != -1) {
        WY_CLOSE(static_cast<SocketHandle>(m_socket));
        m_socket = -1;
    }
    m_buffer.clear();
}

// Returns once the socket is ready or has an error pending; the caller's next socket call tells
// which. Throws HttpStopped on a stop request and HttpError with lateText once the deadline has
// passed.
void HttpConnection::waitFor(bool writable, Clock::time_point deadline, const std::string& lateText)
{
    for (;;) {
        if (m_stop && m_stop->load()) {
            throw HttpStopped();
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            throw HttpError(lateText);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd p {};
        p.fd = static_cast<SocketHandle>(m_socket);
        p.events = writable ? POLLOUT : POLLIN;
        // Waits at most 100 ms at a time, so a stop request is noticed soon even when the deadline
        // is far away.
        const int rc = WY_POLL(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (rc > 0) {
            return;
        }
        if (rc < 0 && !wouldBlock(lastSocketError())) {
            throw HttpError("Connection failure while waiting for the device");
        }
    }
}

// Tries the resolved addresses in turn until one accepts. On success m_socket holds the connected
// socket; on failure it is -1 again and the address list has been freed.
void HttpConnection::connect()
{
    close();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(m_address.port);
    if (getaddrinfo(m_address.host.c_str(), port.c_str(), &hints, &list) != 0 || !list) {
        throw HttpError("Cannot resolve the device address " + m_address.host);
    }
    std::string failure = "Cannot connect to the device at " + m_address.host + ":" + port;
    // One deadline covers all the addresses together; it starts after name resolution, whose time
    // is not counted.
    const auto deadline = Clock::now() + m_limits.connectTimeout;
    const std::string lateText = "no connection within " + durationText(m_limits.connectTimeout);
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        SocketHandle s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
#if defined(_WIN32)
        if (s == INVALID_SOCKET) {
            continue;
        }
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
#else
        if (s < 0) {
            continue;
        }
        // Without O_NONBLOCK, connect, send and recv could block past the deadline and ignore the
        // stop flag.
        fcntl(s, F_SETFL, fcntl(s, F_GETFL, 0) | O_NONBLOCK);
        // Keeps a child process that runs another program from inheriting the connection.
        fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
        int one = 1;
        // Turns off Nagle's algorithm, so the last small piece of a request is not held back
        // waiting for an acknowledgement.
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        // Stored before connecting, because waitFor() polls m_socket and close() releases it.
        m_socket = static_cast<std::intptr_t>(s);
        const int rc = ::connect(s, ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen));
        if (rc == 0 || wouldBlock(lastSocketError())) {
            try {
                waitFor(true, deadline, lateText);
                int error = 0;
                socklen_t length = sizeof error;
                // Becoming writable only means the attempt has ended; SO_ERROR says whether it
                // succeeded.
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
                if (error == 0) {
                    freeaddrinfo(list);
                    return;
                }
            } catch (const HttpStopped&) {
                // A stop ends the whole attempt instead of moving on to the next address.
                freeaddrinfo(list);
                close();
                throw;
            } catch (const HttpError& e) {
                // The reason is added to the final message, and the loop goes on with the next
                // address.
                failure += std::string(": ") + e.what();
            }
        }
        close();
    }
    freeaddrinfo(list);
    throw HttpError(failure);
}

// send() may take only part of the data, so the loop continues from `sent` and waits whenever the
// socket's buffer is full.
void HttpConnection::sendAll(const std::string& data, Clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
#if defined(_WIN32)
        // The length parameter is an int here, so each call offers at most 1 MiB.
        const int n = ::send(static_cast<SocketHandle>(m_socket), data.data() + sent,
            static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 20)), 0);
#else
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
        // could end the process.
        const ssize_t n = ::send(m_socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
#endif
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && wouldBlock(lastSocketError())) {
            waitFor(true, deadline, "The device did not take the request within " + durationText(m_limits.deadline));
            continue;
        }
        throw HttpError("The connection to the device was closed");
    }
}

// Appends whatever has arrived to m_buffer, waiting if nothing has. False means the stream is
// over, and the caller decides whether that is an error; a missed deadline or a stop throws.
bool HttpConnection::readMore(Clock::time_point deadline)
{
    char chunk[64 * 1024];
    for (;;) {
#if defined(_WIN32)
        const int n = ::recv(static_cast<SocketHandle>(m_socket), chunk, sizeof chunk, 0);
#else
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
#endif
        if (n > 0) {
            m_buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0) {
            return false;
        }
        if (!wouldBlock(lastSocketError())) {
            return false; // reset by the peer
        }
        waitFor(false, deadline, "No complete reply from the device within " + durationText(m_limits.deadline));
    }
}

// Parses one reply from the front of `buffer`, calling readMore() when bytes run short. It knows
// nothing of sockets: readMore() must append to this same buffer and return false at the end of
// the stream. The body ends by chunks, by Content-Length or by the end of the stream, in that
// order of preference. keepAlive tells the caller whether the connection can carry another
// request.
HttpResponse readHttpReply(
    std::string& buffer, const std::function<bool()>& readMore, std::size_t maxBodyBytes, bool& keepAlive)
{
    // Status line and headers.
    std::size_t headerEnd;
    for (;;) {
        headerEnd = buffer.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            break;
        }
        if (buffer.size() > kMaxHeaderBytes) {
            throw HttpError("The device's reply headers are too large");
        }
        if (!readMore()) {
            throw HttpError("The connection to the device was closed");
        }
    }
    // These views point into `buffer`, so nothing may be read into it or erased from it until the
    // headers are parsed.
    const std::string_view head(buffer.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    HttpResponse response;
    // "HTTP/1.1 200" is exactly 12 characters, with the status code at offset 9.
    if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1.") {
        throw HttpError("Malformed reply from the device");
    }
    std::size_t status = 0;
    if (!parseSize(statusLine.substr(9, 3), 10, status)) {
        throw HttpError("Malformed reply from the device");
    }
    response.status = static_cast<int>(status);
    // HTTP/1.1 connections persist by default and HTTP/1.0 ones do not; a Connection header below
    // can override either.
    keepAlive = statusLine.substr(0, 8) == "HTTP/1.1";
    bool chunked = false;
    bool haveLength = false;
    std::size_t contentLength = 0;
    // lineEnd is the break before the next header line; it becomes npos at the last one, and at
    // once if there are no headers.
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line
            = head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (iequals(name, "content-length")) {
            if (!parseSize(value, 10, contentLength)) {
                throw HttpError("Malformed reply from the device");
            }
            haveLength = true;
        } else if (iequals(name, "transfer-encoding")) {
            chunked = value.find("chunked") != std::string_view::npos;
        } else if (iequals(name, "connection")) {
            if (iequals(value, "close")) {
                keepAlive = false;
            } else if (iequals(value, "keep-alive")) {
                keepAlive = true;
            }
        }
    }
    // Also drops the four bytes of the blank line, so the body starts at offset 0.
    buffer.erase(0, headerEnd + 4);

    if (chunked) {
        for (;;) {
            std::size_t eol;
            while ((eol = buffer.find("\r\n")) == std::string::npos) {
                if (buffer.size() > kMaxHeaderBytes || !readMore()) {
                    cutOff();
                }
            }
            std::string_view sizeField(buffer.data(), eol);
            // Chunk extensions after a semicolon are ignored: "1a;x=1" announces 26 bytes.
            sizeField = sizeField.substr(0, sizeField.find(';'));
            std::size_t size = 0;
            if (!parseSize(sizeField, 16, size)) {
                throw HttpError("Malformed reply from the device");
            }
            // Written as a subtraction because adding a huge size could wrap around. The body
            // never exceeds the limit, so the difference cannot: with a limit of 100 and 80 bytes
            // held, a chunk of 21 is refused.
            if (size > maxBodyBytes - response.body.size()) {
                tooLarge(maxBodyBytes);
            }
            buffer.erase(0, eol + 2);
            if (size == 0) {
                // Trailer section up to the empty line.
                while ((eol = buffer.find("\r\n")) != 0) {
                    if (eol != std::string::npos) {
                        // Trailer lines are discarded one by one until the line break stands at
                        // offset 0, which is the empty line.
                        buffer.erase(0, eol + 2);
                        continue;
                    }
                    if (buffer.size() > kMaxHeaderBytes || !readMore()) {
                        cutOff();
                    }
                }
                buffer.erase(0, 2);
                break;
            }
            // The two extra bytes are the line break that follows the chunk's data.
            while (buffer.size() < size + 2) {
                if (!readMore()) {
                    cutOff();
                }
            }
            response.body.append(buffer, 0, size);
            buffer.erase(0, size + 2);
        }
    } else if (haveLength) {
        // Checked before reading, so an oversized reply is refused without collecting its body.
        if (contentLength > maxBodyBytes) {
            tooLarge(maxBodyBytes);
        }
        while (buffer.size() < contentLength) {
            if (!readMore()) {
                cutOff();
            }
        }
        response.body.assign(buffer, 0, contentLength);
        buffer.erase(0, contentLength);
    } else {
        // Body up to the end of the stream.
        while (readMore()) {
            // No length was announced, so the limit is checked as the data grows.
            if (buffer.size() > maxBodyBytes) {
                tooLarge(maxBodyBytes);
            }
        }
        response.body = std::move(buffer);
        buffer.clear();
        // The end of the stream marked the end of the body, so no further reply can follow on this
        // connection.
        keepAlive = false;
    }
    return response;
}

// Sends the request and returns the reply whatever its status code is. The connection stays open
// for the next call unless the reply rules that out.
HttpResponse HttpConnection::post(const std::string& path, const std::string& body)
{
    // A host containing a colon is an IPv6 literal and needs brackets, or its colons could not be
    // told from the port's.
    std::string hostHeader
        = m_address.host.find(':') != std::string::npos ? "[" + m_address.host + "]" : m_address.host;
    if (m_address.port != 80) {
        hostHeader.append(1, ':').append(std::to_string(m_address.port));
    }
    std::string request;
    request.reserve(body.size() + 256);
    request += "POST ";
    request += m_address.pathPrefix;
    request += path;
    request += " HTTP/1.1\r\nHost: ";
    request += hostHeader;
    request += "\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: keep-alive\r\n"
               "Content-Length: ";
    request += std::to_string(body.size());
    request += "\r\n\r\n";
    request += body;

    for (int attempt = 0;; ++attempt) {
        const bool reused = m_socket != -1;
        if (!reused) {
            connect();
        }
        // Covers sending and the whole reply but not connecting, and starts afresh for a second
        // attempt.
        const auto deadline = Clock::now() + m_limits.deadline;
        bool anyByte = false;
        bool keepAlive = true;
        try {
            // Bytes left over from an earlier reply would otherwise be parsed as the start of this
            // one.
            m_buffer.clear();
            sendAll(request, deadline);
            // Notes whether any part of the reply arrived, which decides below whether the request
            // may be sent again.
            const std::function<bool()> more = [this, deadline, &anyByte] {
                const bool read = readMore(deadline);
                anyByte = anyByte || read;
                return read;
            };
            HttpResponse response = readHttpReply(m_buffer, more, m_limits.maxBodyBytes, keepAlive);
            if (!keepAlive) {
                close();
            }
            return response;
        } catch (const HttpError&) {
            // After a failure the position in the stream is unknown, so the connection is dropped.
            // This also makes the next pass connect anew.
            close();
            // A kept-alive connection that the peer closed meanwhile: open a new one once.
            if (reused && !anyByte && attempt == 0) {
                // A new connection is not retried: its failure is not explained by the device
                // having dropped an idle one.
                continue;
            }
            throw;
        } catch (...) {
            // Reached for exceptions other than HttpError; the half-used connection is dropped
            // here as well.
            close();
            throw;
        }
    }
}

} // namespace hub
