#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <variant>

// A DNS message codec for the DNS-SD querier and its test responder: the header,
// questions and the A, PTR, SRV and TXT records (other types are kept as raw bytes),
// with name compression on both sides. The parser checks every length, count and
// compression pointer against the datagram and refuses pointer loops.

// A domain name as its labels, without the root label. Labels are bytes and may hold
// dots (DNS-SD instance names do). Names compare without regard to ASCII case.
struct DnsName {
    QList<QByteArray> labels;

    static constexpr int kMaxLabelLength = 63;
    static constexpr int kMaxWireLength = 255; // length bytes and labels, with the root

    DnsName() = default;
    explicit DnsName(QList<QByteArray> labels)
        : labels(std::move(labels))
    {
    }

    // Dotted text form: "." separates labels; "\." and "\\" stand for a dot and a
    // backslash inside a label. Throws DnsFormatError for an empty or over-long label.
    static DnsName fromText(const QString& text);
    QString toText() const;

    int wireLength() const; // bytes of the uncompressed form
    bool isValid() const; // every label 1..63 bytes, wire length at most 255

    bool operator==(const DnsName& other) const;
    bool operator!=(const DnsName& other) const { return !(*this == other); }

    // Lower-cased labels joined with "." (a key for maps; dots in labels are not escaped).
    QByteArray lowerKey() const;
};

enum class DnsType : std::uint16_t {
    A = 1,
    PTR = 12,
    TXT = 16,
    AAAA = 28,
    SRV = 33,
    ANY = 255,
};

inline constexpr std::uint16_t kDnsClassIn = 1;
// Top bit of the class: "unicast response wanted" in a question, "cache flush" in an answer.
inline constexpr std::uint16_t kDnsClassTopBit = 0x8000;

class DnsFormatError : public std::runtime_error {
public:
    explicit DnsFormatError(const std::string& reason)
        : std::runtime_error(reason)
    {
    }
};

struct DnsQuestion {
    DnsName name;
    std::uint16_t type = 0;
    std::uint16_t qclass = kDnsClassIn; // with the top bit when a unicast answer is wanted

    bool operator==(const DnsQuestion&) const = default;
};

struct DnsSrvData {
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    std::uint16_t port = 0;
    DnsName target;

    bool operator==(const DnsSrvData&) const = default;
};

// Record data by type: A (IPv4 address, host order), PTR (a name), SRV, TXT (the
// character strings, each at most 255 bytes), or the raw bytes of any other type.
struct DnsAData {
    std::uint32_t address = 0;
    bool operator==(const DnsAData&) const = default;
};
struct DnsPtrData {
    DnsName target;
    bool operator==(const DnsPtrData&) const = default;
};
struct DnsTxtData {
    QList<QByteArray> strings;
    bool operator==(const DnsTxtData&) const = default;
};
struct DnsRawData {
    QByteArray bytes;
    bool operator==(const DnsRawData&) const = default;
};

using DnsRecordData = std::variant<DnsRawData, DnsAData, DnsPtrData, DnsSrvData, DnsTxtData>;

struct DnsRecord {
    DnsName name;
    std::uint16_t type = 0;
    std::uint16_t rclass = kDnsClassIn; // with the top bit for "cache flush"
    std::uint32_t ttl = 0;
    DnsRecordData data;

    bool operator==(const DnsRecord&) const = default;

    bool cacheFlush() const { return (rclass & kDnsClassTopBit) != 0; }
    std::uint16_t plainClass() const { return rclass & ~kDnsClassTopBit; }

    // Typed access; nullptr when the record holds another kind of data.
    const DnsAData* a() const { return std::get_if<DnsAData>(&data); }
    const DnsPtrData* ptr() const { return std::get_if<DnsPtrData>(&data); }
    const DnsSrvData* srv() const { return std::get_if<DnsSrvData>(&data); }
    const DnsTxtData* txt() const { return std::get_if<DnsTxtData>(&data); }

    static DnsRecord makeA(DnsName name, std::uint32_t address, std::uint32_t ttl);
    static DnsRecord makePtr(DnsName name, DnsName target, std::uint32_t ttl);
    static DnsRecord makeSrv(DnsName name, DnsSrvData srv, std::uint32_t ttl);
    static DnsRecord makeTxt(DnsName name, QList<QByteArray> strings, std::uint32_t ttl);
};

struct DnsMessage {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    QList<DnsQuestion> questions;
    QList<DnsRecord> answers;
    QList<DnsRecord> authorities;
    QList<DnsRecord> additionals;

    static constexpr std::uint16_t kFlagResponse = 0x8000; // QR
    static constexpr std::uint16_t kFlagAuthoritative = 0x0400; // AA
    static constexpr std::uint16_t kOpcodeMask = 0x7800;
    static constexpr std::uint16_t kRcodeMask = 0x000F;

    bool isResponse() const { return (flags & kFlagResponse) != 0; }
    int opcode() const { return (flags & kOpcodeMask) >> 11; }
    int rcode() const { return flags & kRcodeMask; }

    bool operator==(const DnsMessage&) const = default;
};

// The wire form, with names compressed against earlier names of the message.
// Throws DnsFormatError for what cannot be encoded (an invalid name, a TXT string
// over 255 bytes, record data over 65,535 bytes, more than 65,535 entries in a section).
QByteArray encodeDnsMessage(const DnsMessage& message);

// Reads a whole message. Throws DnsFormatError when the datagram is not one: a count,
// length or pointer beyond its end, a label type other than plain or pointer, a
// pointer that does not point strictly backwards, a name over 255 bytes, or record
// data whose contents do not fill its length exactly. Bytes after the last record
// are ignored.
DnsMessage parseDnsMessage(QByteArrayView datagram);

// Dotted-quad text of an A record's address.
QString dnsAddressText(std::uint32_t address);
