// Arbitrary datagrams through the DNS message parser. Whatever parses must encode
// again and read back as the same message.
#include "discovery/dns_message.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DnsMessage message;
    try {
        message = parseDnsMessage(datagram);
    } catch (const DnsFormatError&) {
        return 0;
    }
    try {
        const DnsMessage again = parseDnsMessage(encodeDnsMessage(message));
        if (!(again == message)) {
            std::fprintf(stderr, "re-encoded message differs\n");
            std::abort();
        }
    } catch (const DnsFormatError& e) {
        std::fprintf(stderr, "a parsed message does not encode again: %s\n", e.what());
        std::abort();
    }
    for (const DnsRecord& r : message.answers) {
        r.name.toText();
    }
    return 0;
}
