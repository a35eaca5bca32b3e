/*
 * Converts DNS messages between structs and wire bytes, and names between text and labels.
 * Encoding goes through Writer, which appends to one buffer and remembers where name suffixes were
 * written so that later names can point back to them. Parsing goes through Reader, whose position
 * moves over the header, the questions and the three record sections in that order. Both throw
 * DnsFormatError on data they cannot represent or read, so the caller gets a whole message or
 * none.
 */
#include "discovery/dns_message.h"

#include <QHash>

#include <limits>

namespace {

char asciiLower(char c)
{
    // Folds ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
    // stay as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool labelsEqualIgnoringCase(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The uncompressed wire form of the labels from `first` on (without the root byte).
QByteArray wireSuffix(const QList<QByteArray>& labels, qsizetype first)
{
    // The length bytes keep different splits apart: "ab", "c" gives 2 a b 1 c, while "a", "bc"
    // gives 1 a 2 b c.
    QByteArray out;
    for (qsizetype i = first; i < labels.size(); ++i) {
        out.append(static_cast<char>(labels[i].size()));
        out.append(labels[i]);
    }
    return out;
}

// ---- encoding ----

class Writer {
public:
    // Must hold the message from its first header byte, because compression offsets are positions
    // in this buffer.
    QByteArray out;

    void u8(std::uint8_t v) { out.append(static_cast<char>(v)); }
    void u16(std::uint16_t v)
    {
        // Network byte order, high byte first: 0x1234 is written as 12 34.
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v & 0xFF));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
    }

    // Tries the longest suffix first and ends with a pointer at the first one already written.
    // With "a.local" at offset 12, "local" was noted at 14, so "b.local" becomes 1, 'b', then the
    // pointer C0 0E.
    void name(const DnsName& name)
    {
        // Checked before any byte is written. An empty label would produce a zero length byte,
        // which ends a name early.
        if (!name.isValid()) {
            throw DnsFormatError("invalid name: " + name.toText().toStdString());
        }
        for (qsizetype i = 0; i < name.labels.size(); ++i) {
            // The key keeps its case, so only byte-identical suffixes are shared and each name
            // keeps its own spelling.
            const QByteArray key = wireSuffix(name.labels, i);
            const auto it = m_suffixes.constFind(key);
            if (it != m_suffixes.constEnd()) {
                u16(static_cast<std::uint16_t>(0xC000 | *it));
                return;
            }
            // A pointer has 14 bits for its offset, so 0x3FFF is the last position it can reach.
            // Suffixes beyond it are written in full and not remembered, which also keeps the
            // offset clear of the 0xC000 marker bits above.
            if (out.size() <= 0x3FFF) {
                m_suffixes.insert(key, static_cast<int>(out.size()));
            }
            u8(static_cast<std::uint8_t>(name.labels[i].size()));
            out.append(name.labels[i]);
        }
        // The root byte closes a name written in full; a pointer closes the name by itself.
        u8(0);
    }

    void record(const DnsRecord& r)
    {
        name(r.name);
        u16(r.type);
        u16(r.rclass);
        u32(r.ttl);
        // The data length is known only after writing, since compression may shorten names in it.
        // Two bytes are held here and filled in below: 300 bytes, 0x012C, become 01 2C.
        const qsizetype lengthAt = out.size();
        u16(0);
        const qsizetype start = out.size();
        std::visit([this](const auto& d) { data(d); }, r.data);
        const qsizetype length = out.size() - start;
        if (length > std::numeric_limits<std::uint16_t>::max()) {
            throw DnsFormatError("record data over 65535 bytes");
        }
        out[lengthAt] = static_cast<char>((length >> 8) & 0xFF);
        out[lengthAt + 1] = static_cast<char>(length & 0xFF);
    }

private:
    void data(const DnsRawData& d) { out.append(d.bytes); }
    void data(const DnsAData& d) { u32(d.address); }
    void data(const DnsPtrData& d) { name(d.target); }
    void data(const DnsSrvData& d)
    {
        u16(d.priority);
        u16(d.weight);
        u16(d.port);
        name(d.target);
    }
    void data(const DnsTxtData& d)
    {
        for (const QByteArray& s : d.strings) {
            // One length byte precedes each string, so 255 is the most it can announce.
            if (s.size() > 255) {
                throw DnsFormatError("TXT string over 255 bytes");
            }
            u8(static_cast<std::uint8_t>(s.size()));
            out.append(s);
        }
    }

    // Wire form of each suffix to the offset of its first appearance, valid for this one message.
    QHash<QByteArray, int> m_suffixes;
};

std::uint16_t sectionCount(qsizetype n)
{
    if (n > std::numeric_limits<std::uint16_t>::max()) {
        throw DnsFormatError("more than 65535 entries in a section");
    }
    return static_cast<std::uint16_t>(n);
}

// ---- parsing ----

class Reader {
public:
    // Keeps a pointer and copies nothing, so the datagram must outlive the Reader. The labels and
    // strings it returns are copies.
    explicit Reader(QByteArrayView bytes)
        : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data()))
        , m_size(bytes.size())
    {
    }

    qsizetype pos = 0;

    void need(qsizetype count, const char* what) const
    {
        // Written as a subtraction so that a large count cannot overflow `pos + count`. A count
        // above the message size makes the right side negative, and the check still fails.
        if (count < 0 || pos > m_size - count) {
            throw DnsFormatError(std::string(what) + " runs past the end of the message");
        }
    }

    std::uint8_t u8(const char* what)
    {
        need(1, what);
        return m_data[pos++];
    }
    std::uint16_t u16(const char* what)
    {
        need(2, what);
        const auto v = static_cast<std::uint16_t>((m_data[pos] << 8) | m_data[pos + 1]);
        pos += 2;
        return v;
    }
    std::uint32_t u32(const char* what)
    {
        need(4, what);
        // Widened to unsigned first, because shifting a byte of 0x80 or more by 24 as an int would
        // reach the sign bit.
        const std::uint32_t v = (std::uint32_t(m_data[pos]) << 24) | (std::uint32_t(m_data[pos + 1]) << 16)
            | (std::uint32_t(m_data[pos + 2]) << 8) | std::uint32_t(m_data[pos + 3]);
        pos += 4;
        return v;
    }
    QByteArray bytes(qsizetype count, const char* what)
    {
        need(count, what);
        QByteArray out(reinterpret_cast<const char*>(m_data + pos), count);
        pos += count;
        return out;
    }

    // Reads the name at `pos` and moves `pos` past it (past its first pointer when
    // compressed). Every pointer must point before everything read so far of this
    // name, so the walk always ends.
    DnsName name()
    {
        DnsName result;
        // The cursor follows pointers while `pos` stays in the record. For 1, 'b', C0 0E at offset
        // 40, the cursor meets the pointer at 42, `pos` becomes 44 and reading goes on at 14.
        qsizetype cursor = pos;
        qsizetype lowest = pos;
        bool jumped = false;
        // Starts at 1 for the root byte and counts labels reached through pointers too, so the
        // limit holds for the expanded name.
        int wire = 1;
        for (;;) {
            if (cursor >= m_size) {
                throw DnsFormatError("name runs past the end of the message");
            }
            const std::uint8_t length = m_data[cursor];
            if (length == 0) {
                ++cursor;
                break;
            }
            // The top two bits choose the form: 00 is a label of up to 63 bytes, 11 a pointer, and
            // the other two are refused.
            const std::uint8_t kind = length & 0xC0;
            if (kind == 0xC0) {
                if (cursor + 1 >= m_size) {
                    throw DnsFormatError("compression pointer runs past the end of the message");
                }
                // The low six bits are the high part of the offset: C1 05 gives 0x105, or 261.
                const qsizetype target = ((length & 0x3F) << 8) | m_data[cursor + 1];
                if (target >= lowest) {
                    throw DnsFormatError("compression pointer does not point backwards");
                }
                // Only the first pointer ends the name in place. Later ones lie in earlier parts
                // of the message and must not move `pos`.
                if (!jumped) {
                    pos = cursor + 2;
                    jumped = true;
                }
                lowest = target;
                cursor = target;
                continue;
            }
            if (kind != 0) {
                throw DnsFormatError("unsupported label type");
            }
            // The extra 1 is the length byte itself, which the cursor still points at.
            if (length > m_size - cursor - 1) {
                throw DnsFormatError("label runs past the end of the message");
            }
            wire += length + 1;
            if (wire > DnsName::kMaxWireLength) {
                throw DnsFormatError("name longer than 255 bytes");
            }
            result.labels.append(QByteArray(reinterpret_cast<const char*>(m_data + cursor + 1), length));
            cursor += 1 + length;
        }
        if (!jumped) {
            pos = cursor;
        }
        return result;
    }

    DnsQuestion question()
    {
        DnsQuestion q;
        q.name = name();
        q.type = u16("question type");
        q.qclass = u16("question class");
        return q;
    }

    DnsRecord record()
    {
        DnsRecord r;
        r.name = name();
        r.type = u16("record type");
        r.rclass = u16("record class");
        r.ttl = u32("record TTL");
        const std::uint16_t length = u16("record data length");
        // Puts `end` inside the message before any of the data is read.
        need(length, "record data");
        const qsizetype end = pos + length;
        switch (static_cast<DnsType>(r.type)) {
        case DnsType::A:
            if (length != 4) {
                throw DnsFormatError("A record data is not 4 bytes");
            }
            r.data = DnsAData {u32("A record")};
            break;
        case DnsType::PTR:
            // The name may continue elsewhere through a pointer, but `pos` stops right after that
            // pointer, so the check against `end` below still works.
            r.data = DnsPtrData {name()};
            break;
        case DnsType::SRV: {
            DnsSrvData srv;
            srv.priority = u16("SRV priority");
            srv.weight = u16("SRV weight");
            srv.port = u16("SRV port");
            srv.target = name();
            r.data = std::move(srv);
            break;
        }
        case DnsType::TXT: {
            DnsTxtData txt;
            while (pos < end) {
                const std::uint8_t n = u8("TXT string length");
                // `bytes` checks only against the message, so without this a string could run on
                // into the next record.
                if (n > end - pos) {
                    throw DnsFormatError("TXT string runs past its record");
                }
                txt.strings.append(bytes(n, "TXT string"));
            }
            r.data = std::move(txt);
            break;
        }
        default:
            r.data = DnsRawData {bytes(length, "record data")};
            break;
        }
        // Catches data that ends early and data that reads on, such as a PTR name longer than its
        // stated length.
        if (pos != end) {
            throw DnsFormatError("record data does not match its length");
        }
        return r;
    }

private:
    const std::uint8_t* m_data;
    qsizetype m_size;
};

} // namespace

DnsName DnsName::fromText(const QString& text)
{
    DnsName name;
    const QByteArray utf8 = text.toUtf8();
    QByteArray label;
    // Tells an unfinished last label from a closing dot, so "local" and "local." both give one
    // label. Empty text gives no labels, the root name.
    bool any = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // The byte after a backslash is taken literally, so "My\.Box.local" gives the labels
        // "My.Box" and "local". Decimal escapes are not decoded: "\046" gives the digits 046. A
        // backslash at the very end stands for itself.
        if (c == '\\' && i + 1 < utf8.size()) {
            label.append(utf8[++i]);
            any = true;
        } else if (c == '.') {
            // Reached by a leading dot or two in a row.
            if (label.isEmpty()) {
                throw DnsFormatError("empty label in name: " + text.toStdString());
            }
            name.labels.append(label);
            label.clear();
            any = false;
        } else {
            label.append(c);
            any = true;
        }
    }
    if (any) {
        name.labels.append(label);
    }
    if (!name.isValid()) {
        throw DnsFormatError("invalid name: " + text.toStdString());
    }
    return name;
}

QString DnsName::toText() const
{
    QByteArray out;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            out.append('.');
        }
        for (const char c : labels[i]) {
            // Escapes the two characters fromText treats specially, so a dot inside a label is not
            // read back as a separator.
            if (c == '.' || c == '\\') {
                out.append('\\');
            }
            out.append(c);
        }
    }
    // Decoded only once the bytes are joined. Bytes that are not valid UTF-8 become replacement
    // characters, so such a name does not survive a round trip through text.
    return QString::fromUtf8(out);
}

int DnsName::wireLength() const
{
    // One byte for the root, then a length byte per label: "local" alone takes 1 + 5 + 1 = 7.
    int length = 1;
    for (const QByteArray& label : labels) {
        length += static_cast<int>(label.size()) + 1;
    }
    return length;
}

bool DnsName::isValid() const
{
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > kMaxLabelLength) {
            return false;
        }
    }
    return wireLength() <= kMaxWireLength;
}

bool DnsName::operator==(const DnsName& other) const
{
    if (labels.size() != other.labels.size()) {
        return false;
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (!labelsEqualIgnoringCase(labels[i], other.labels[i])) {
            return false;
        }
    }
    return true;
}

QByteArray DnsName::lowerKey() const
{
    // The folding below also passes over the length bytes. DNS labels have at most 63 bytes, and
    // 'A' is 65, so no length is changed and names that compare equal get equal keys.
    QByteArray key = wireSuffix(labels, 0);
    for (char& c : key) {
        c = asciiLower(c);
    }
    return key;
}

DnsRecord DnsRecord::makeA(DnsName name, std::uint32_t address, std::uint32_t ttl)
{
    return DnsRecord {std::move(name), static_cast<std::uint16_t>(DnsType::A), kDnsClassIn, ttl, DnsAData {address}};
}

DnsRecord DnsRecord::makePtr(DnsName name, DnsName target, std::uint32_t ttl)
{
    return DnsRecord {
        std::move(name), static_cast<std::uint16_t>(DnsType::PTR), kDnsClassIn, ttl, DnsPtrData {std::move(target)}};
}

DnsRecord DnsRecord::makeSrv(DnsName name, DnsSrvData srv, std::uint32_t ttl)
{
    return DnsRecord {std::move(name), static_cast<std::uint16_t>(DnsType::SRV), kDnsClassIn, ttl, std::move(srv)};
}

DnsRecord DnsRecord::makeTxt(DnsName name, QList<QByteArray> strings, std::uint32_t ttl)
{
    return DnsRecord {
        std::move(name), static_cast<std::uint16_t>(DnsType::TXT), kDnsClassIn, ttl, DnsTxtData {std::move(strings)}};
}

QByteArray encodeDnsMessage(const DnsMessage& message)
{
    // A single Writer serves all sections, so a record can point back to a name in a question or
    // an earlier record.
    Writer w;
    w.u16(message.id);
    w.u16(message.flags);
    w.u16(sectionCount(message.questions.size()));
    w.u16(sectionCount(message.answers.size()));
    w.u16(sectionCount(message.authorities.size()));
    w.u16(sectionCount(message.additionals.size()));
    for (const DnsQuestion& q : message.questions) {
        w.name(q.name);
        w.u16(q.type);
        w.u16(q.qclass);
    }
    for (const auto* section : {&message.answers, &message.authorities, &message.additionals}) {
        for (const DnsRecord& r : *section) {
            w.record(r);
        }
    }
    return w.out;
}

DnsMessage parseDnsMessage(QByteArrayView datagram)
{
    // Bytes left after the last counted entry are ignored, while counts higher than the entries
    // present end in an exception.
    Reader r(datagram);
    DnsMessage m;
    m.id = r.u16("header");
    m.flags = r.u16("header");
    const std::uint16_t questions = r.u16("header");
    const std::uint16_t answers = r.u16("header");
    const std::uint16_t authorities = r.u16("header");
    const std::uint16_t additionals = r.u16("header");
    // No space is reserved from the counts: every entry is read against the datagram.
    for (int i = 0; i < questions; ++i) {
        m.questions.append(r.question());
    }
    for (int i = 0; i < answers; ++i) {
        m.answers.append(r.record());
    }
    for (int i = 0; i < authorities; ++i) {
        m.authorities.append(r.record());
    }
    for (int i = 0; i < additionals; ++i) {
        m.additionals.append(r.record());
    }
    return m;
}

QString dnsAddressText(std::uint32_t address)
{
    // The highest byte comes first, so a value starting with 0x0A begins with "10.".
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}
