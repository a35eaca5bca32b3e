/*
 * Checks the DNS message codec in both directions: datagrams built byte by byte go into
 * parseDnsMessage, and DnsMessage values go through encodeDnsMessage and back. One hand-made
 * device response serves both the field checks and the byte-for-byte encoding check, so its
 * offsets have to agree with its compression pointers. Input that breaks the format is expected to
 * raise DnsFormatError, whether in the parser, the encoder or the text form of a name.
 */
#include "discovery/dns_message.h"

#include <gtest/gtest.h>

namespace {

// Values are taken as int so that bytes above 0x7F, such as 0xC0, can be listed without a
// narrowing error; the cast then makes each one a single byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

QByteArray label(const char* text)
{
    const QByteArray s(text);
    // A label on the wire is one length byte followed by its text. The zero that ends a whole name
    // is left to the caller.
    return static_cast<char>(s.size()) + s;
}

// A response as a device sends it: a PTR answer with the SRV, TXT and A records as
// additional records, every repeated name compressed.
QByteArray deviceResponse()
{
    // The pointers below are literal offsets from the start of the datagram, so a label of another
    // length means recomputing them. The header takes 12 bytes, "_wydevice" 10 and "_tcp" 5, which
    // puts "local" at 12 + 10 + 5 = 27, or 0x1B.
    QByteArray m = bytes({0x00, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03});
    // 12: _wydevice._tcp.local PTR -> "WY A1" + pointer to 12
    m += label("_wydevice") + label("_tcp") + label("local") + bytes({0});
    m += bytes({0x00, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00, 0x08});
    m += label("WY A1") + bytes({0xC0, 0x0C}); // instance label at 44
    // 52: SRV of the instance, port 9999, target wy-a1 + pointer to "local" (27)
    m += bytes({0xC0, 0x2C, 0x00, 0x21, 0x80, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00, 0x0E});
    // The data length 0x0E counts 6 bytes of priority, weight and port, 6 of label and 2 of
    // pointer.
    m += bytes({0x00, 0x00, 0x00, 0x00, 0x27, 0x0F}) + label("wy-a1") + bytes({0xC0, 0x1B}); // host at 70
    // TXT of the instance
    m += bytes({0xC0, 0x2C, 0x00, 0x10, 0x80, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00, 0x0C}) + label("deviceId=A1");
    // A of the host
    m += bytes({0xC0, 0x46, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x00, 0x78, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x01});
    return m;
}

DnsName name(const char* text)
{
    return DnsName::fromText(QString::fromUtf8(text));
}

TEST(DnsMessage, ParsesACompressedDeviceResponse)
{
    const DnsMessage m = parseDnsMessage(deviceResponse());
    EXPECT_TRUE(m.isResponse());
    ASSERT_EQ(m.answers.size(), 1);
    ASSERT_EQ(m.additionals.size(), 3);

    const DnsRecord& ptr = m.answers[0];
    EXPECT_EQ(ptr.name, name("_wydevice._tcp.local"));
    ASSERT_NE(ptr.ptr(), nullptr);
    EXPECT_EQ(ptr.ptr()->target.labels.first(), QByteArray("WY A1"));
    EXPECT_EQ(ptr.ptr()->target, name("WY A1._wydevice._tcp.local"));
    EXPECT_EQ(ptr.ttl, 120u);
    EXPECT_FALSE(ptr.cacheFlush());

    const DnsRecord& srv = m.additionals[0];
    ASSERT_NE(srv.srv(), nullptr);
    EXPECT_EQ(srv.name, name("WY A1._wydevice._tcp.local"));
    EXPECT_EQ(srv.srv()->port, 9999);
    EXPECT_EQ(srv.srv()->target, name("wy-a1.local"));
    // The SRV class on the wire is 0x8001: the top bit is the mDNS cache-flush flag, and
    // plainClass() has to strip it to give IN. The PTR record carries 0x0001, hence no flush
    // there.
    EXPECT_TRUE(srv.cacheFlush());
    EXPECT_EQ(srv.plainClass(), kDnsClassIn);

    const DnsRecord& txt = m.additionals[1];
    ASSERT_NE(txt.txt(), nullptr);
    EXPECT_EQ(txt.txt()->strings, QList<QByteArray> {"deviceId=A1"});

    const DnsRecord& a = m.additionals[2];
    ASSERT_NE(a.a(), nullptr);
    EXPECT_EQ(a.name, name("wy-a1.local"));
    EXPECT_EQ(dnsAddressText(a.a()->address), QStringLiteral("127.0.0.1"));
}

TEST(DnsMessage, EncodesWithTheSameCompressionAsTheWire)
{
    const QByteArray wire = deviceResponse();
    // Equal bytes demand that the encoder finds the same suffixes to point at, including "local"
    // inside the service name, and keeps the cache-flush bits.
    EXPECT_EQ(encodeDnsMessage(parseDnsMessage(wire)), wire);
}

TEST(DnsMessage, RoundTripsQuestionsAndUnknownTypes)
{
    DnsMessage m;
    m.id = 0xBEEF;
    m.questions.append(DnsQuestion {
        name("_wydevice._tcp.local"), static_cast<std::uint16_t>(DnsType::PTR), kDnsClassIn | kDnsClassTopBit});
    m.answers.append(DnsRecord {name("x.local"), 99, kDnsClassIn, 5, DnsRawData {QByteArray("\x01\x02\x03", 3)}});
    // An empty string and one of 255 bytes are the two ends of what a single length byte can
    // express.
    m.authorities.append(DnsRecord::makeTxt(name("x.local"), {QByteArray(), QByteArray(255, 'v')}, 1));
    // X.LOCAL equals x.local when names are compared, so the message comparison below would let a
    // changed spelling pass; the last check looks at the label bytes for that reason.
    m.additionals.append(DnsRecord::makeA(name("X.LOCAL"), 0x0A000001, 7));
    const DnsMessage back = parseDnsMessage(encodeDnsMessage(m));
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.questions[0].qclass, kDnsClassIn | kDnsClassTopBit);
    // Compression keeps each name's own spelling.
    EXPECT_EQ(back.additionals[0].name.labels.first(), QByteArray("X"));
}

TEST(DnsMessage, RefusesWhatCannotBeEncoded)
{
    DnsMessage longTxt;
    longTxt.answers.append(DnsRecord::makeTxt(name("x.local"), {QByteArray(256, 'v')}, 1));
    EXPECT_THROW(encodeDnsMessage(longTxt), DnsFormatError);

    DnsMessage longLabel;
    // A label length has six bits, because the top two mark pointers, so 63 is the limit.
    longLabel.questions.append(DnsQuestion {DnsName({QByteArray(64, 'a')}), 1, kDnsClassIn});
    EXPECT_THROW(encodeDnsMessage(longLabel), DnsFormatError);

    DnsMessage longName;
    // Each label is legal alone, but the name takes 4 * (1 + 63) + 1 = 257 bytes, over the limit
    // of 255.
    longName.questions.append(DnsQuestion {
        DnsName({QByteArray(63, 'a'), QByteArray(63, 'b'), QByteArray(63, 'c'), QByteArray(63, 'd')}), 1, kDnsClassIn});
    EXPECT_THROW(encodeDnsMessage(longName), DnsFormatError);
}

TEST(DnsName, TextFormEscapesDotsAndComparesWithoutCase)
{
    const DnsName n = name("My\\.Device._wydevice._tcp.local");
    ASSERT_EQ(n.labels.size(), 4);
    EXPECT_EQ(n.labels[0], QByteArray("My.Device"));
    EXPECT_EQ(n.toText(), QStringLiteral("My\\.Device._wydevice._tcp.local"));
    EXPECT_EQ(name("WY-A1.LOCAL"), name("wy-a1.local"));
    EXPECT_NE(name("wy-a1.local"), name("wy-a2.local"));
    // One label holding a dot must differ from two labels, in comparison and in lowerKey() alike;
    // a key that merely joined labels with dots would mix the two up.
    EXPECT_NE(name("a.b"), DnsName({QByteArray("a.b")}));
    EXPECT_NE(name("a.b").lowerKey(), DnsName({QByteArray("a.b")}).lowerKey());
    EXPECT_THROW(name("a..b"), DnsFormatError);
}

struct MalformedCase {
    const char* what;
    QByteArray datagram;
};

QByteArray header(int qd, int an, int ns = 0, int ar = 0)
{
    return bytes({0, 0, 0x84, 0, 0, qd, 0, an, 0, ns, 0, ar});
}

// rdlength is written as given and not taken from rdata, so a case can make the two disagree.
QByteArray aRecord(int rdlength, QByteArray rdata)
{
    return label("h") + bytes({0, 0, 1, 0, 1, 0, 0, 0, 0x78, 0, rdlength}) + rdata;
}

TEST(DnsMessage, RefusesMalformedDatagrams)
{
    const QByteArray longLabel = label(QByteArray(63, 'a').constData());
    // Questions start at offset 12, which the pointer cases rely on. The forward pointer names
    // offset 32, inside the zero padding, so a valid empty name waits there and only the direction
    // is wrong. The first of the two questions fills offsets 12 to 18, so 0x13 = 19 is where the
    // second name starts, and following it would loop. Some record rows give a length that
    // disagrees with the content, such as a 3-byte name in 5 bytes of PTR data.
    const std::vector<MalformedCase> cases = {
        {"empty datagram", QByteArray()},
        {"short header", header(0, 0).left(11)},
        {"question count beyond the data", header(1, 0)},
        {"label past the end", header(1, 0) + bytes({5, 'a', 'b', 'c'})},
        {"name without its end", header(1, 0) + label("abc")},
        {"forward pointer", header(1, 0) + bytes({0xC0, 0x20, 0, 1, 0, 1}) + QByteArray(30, 0)},
        {"pointer to itself", header(1, 0) + bytes({0xC0, 0x0C, 0, 1, 0, 1})},
        {"pointer back into its own name", header(1, 0) + bytes({1, 'a', 0xC0, 0x0C, 0, 1, 0, 1})},
        {"pointer to the start of its own (second) name",
            header(2, 0) + bytes({1, 'a', 0, 0, 1, 0, 1}) + bytes({1, 'b', 0xC0, 0x13, 0, 1, 0, 1})},
        {"pointer cut off", header(1, 0) + bytes({0xC0})},
        {"extended label type", header(1, 0) + bytes({0x41, 0, 0, 1, 0, 1})},
        {"reserved label type", header(1, 0) + bytes({0x81, 'a', 0, 0, 1, 0, 1})},
        {"name over 255 bytes", header(1, 0) + longLabel + longLabel + longLabel + longLabel + bytes({0, 0, 1, 0, 1})},
        {"question without type", header(1, 0) + bytes({0, 0})},
        {"A record of 3 bytes", header(0, 1) + aRecord(3, bytes({127, 0, 1}))},
        {"A record of 5 bytes", header(0, 1) + aRecord(5, bytes({127, 0, 0, 1, 9}))},
        {"record data past the end", header(0, 1) + aRecord(4, bytes({127, 0}))},
        {"record cut in its header", header(0, 1) + label("h") + bytes({0, 0, 1, 0, 1, 0})},
        {"TXT string past its record",
            header(0, 1) + label("t") + bytes({0, 0, 0x10, 0, 1, 0, 0, 0, 1, 0, 3, 5, 'a', 'b'})},
        {"PTR name shorter than its data",
            header(0, 1) + label("p") + bytes({0, 0, 0x0C, 0, 1, 0, 0, 0, 1, 0, 5, 1, 'x', 0, 0, 0})},
        {"PTR name longer than its data",
            header(0, 1) + label("p") + bytes({0, 0, 0x0C, 0, 1, 0, 0, 0, 1, 0, 2, 1, 'x', 0})},
        {"SRV without its target",
            header(0, 1) + label("s") + bytes({0, 0, 0x21, 0, 1, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0x27, 0x0F})},
        {"answer count beyond the records", header(0, 2) + aRecord(4, bytes({127, 0, 0, 1}))},
        {"additional count beyond the records", header(0, 0, 0, 1)},
    };
    for (const MalformedCase& c : cases) {
        EXPECT_THROW(parseDnsMessage(c.datagram), DnsFormatError) << c.what;
    }
}

TEST(DnsMessage, AcceptsTrailingBytesAndEmptyTxt)
{
    // The TXT record has a data length of 0, which must give an empty list and not an error; the
    // three bytes after it lie beyond the counted records.
    const QByteArray m = header(0, 1) + label("t") + bytes({0, 0, 0x10, 0, 1, 0, 0, 0, 1, 0, 0}) + bytes({1, 2, 3});
    const DnsMessage parsed = parseDnsMessage(m);
    ASSERT_EQ(parsed.answers.size(), 1);
    ASSERT_NE(parsed.answers[0].txt(), nullptr);
    EXPECT_TRUE(parsed.answers[0].txt()->strings.isEmpty());
}

} // namespace
