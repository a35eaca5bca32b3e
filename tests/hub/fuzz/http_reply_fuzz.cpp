// Arbitrary bytes as a device's reply to the engine: the reply reader, fed in pieces
// whose sizes the first byte chooses, either gives a body within the cap or fails with
// HttpError; a body it gives then goes through the record page reader, which either
// gives a page or fails with RecordPageError. Anything else is a fault.
#include "hub/http_client.h"
#include "hub/record_page.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    constexpr std::size_t kCap = 64 * 1024;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string buffer;
    std::size_t fed = 0;
    const std::function<bool()> more = [&] {
        if (fed >= bytes.size()) {
            return false;
        }
        buffer.append(bytes, fed, piece);
        fed += piece;
        return true;
    };
    bool keepAlive = true;
    hub::HttpResponse response;
    try {
        response = hub::readHttpReply(buffer, more, kCap, keepAlive);
    } catch (const hub::HttpError&) {
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    if (response.body.size() > kCap || response.status < 0 || response.status > 999) {
        std::abort();
    }
    try {
        const hub::RecordPage page = hub::parseRecordPage(response.body);
        if (page.total < 0) {
            std::abort();
        }
    } catch (const hub::RecordPageError&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    return 0;
}
