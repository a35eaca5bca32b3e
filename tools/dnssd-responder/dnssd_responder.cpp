/*
 * Answers DNS-SD queries over UDP from a list of simulated devices. A datagram that arrives on the
 * socket is parsed, each of its questions goes through answer(), which builds the records afresh
 * from the devices, and the merged reply is encoded and sent to the group or back to the sender.
 * One of the two listen calls has to succeed first, and each of them drops the socket of the
 * previous one. Devices can be added or cleared while listening, since no record is kept between
 * questions.
 */
#include "dnssd-responder/dnssd_responder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

namespace {

const DnsName& serviceName()
{
    static const DnsName name = DnsName::fromText(QStringLiteral("_wydevice._tcp.local"));
    return name;
}

// Compares the raw number, so a type the enum doesn't know matches nothing, while ANY matches
// whichever type the caller offers.
bool asks(const DnsQuestion& q, DnsType type)
{
    return q.type == static_cast<std::uint16_t>(type) || q.type == static_cast<std::uint16_t>(DnsType::ANY);
}

// Keeps the order of insertion. Devices that share a host name and address would otherwise put the
// same A record into a reply twice.
void addUnique(QList<DnsRecord>& list, const DnsRecord& record)
{
    if (!list.contains(record)) {
        list.append(record);
    }
}

// Meant for SRV, TXT and A records. The PTR record doesn't go through here: many instances share
// the service name, and a cache flush would make clients drop the PTR records of other responders.
DnsRecord uniqueRecord(DnsRecord record)
{
    record.rclass = kDnsClassIn | kDnsClassTopBit; // cache flush: this responder owns the name
    return record;
}

} // namespace

// The label is put in front as one piece, so a dot in it doesn't split it. The limit counts UTF-8
// bytes, not characters. A device with the id "A1" and no instance becomes "WY
// A1._wydevice._tcp.local".
DnsName DnsSdResponderDevice::instanceName() const
{
    QString label = instance;
    if (label.isEmpty()) {
        label = QStringLiteral("WY ") + (deviceId.isEmpty() ? QStringLiteral("device") : deviceId);
    }
    DnsName name = serviceName();
    name.labels.prepend(label.toUtf8().left(DnsName::kMaxLabelLength));
    return name;
}

// Lower-cases the id: "A1" gives "wy-a1.local". Devices without an id all share "wy-device.local".
DnsName DnsSdResponderDevice::hostName() const
{
    const QString id = deviceId.isEmpty() ? QStringLiteral("device") : deviceId.toLower();
    return DnsName({(QStringLiteral("wy-") + id).toUtf8().left(DnsName::kMaxLabelLength), QByteArray("local")});
}

QList<QByteArray> DnsSdResponderDevice::txtStrings() const
{
    QList<QByteArray> strings;
    strings.append("deviceId=" + (emptyDeviceId ? QByteArray() : deviceId.toUtf8()));
    if (!model.isEmpty()) {
        strings.append("deviceModel=" + model.toUtf8());
    }
    // Has to stay ahead of the real name below, which must be the later "deviceName" line. With an
    // empty name the stale one is the only one sent.
    if (oddTxtLines) {
        strings.append("novalue");
        strings.append("=orphan");
        strings.append("deviceName=stale name");
    }
    if (!name.isEmpty()) {
        strings.append("deviceName=" + name.toUtf8());
    }
    strings.append("path=" + path.toUtf8());
    if (oddTxtLines) {
        strings.append("note=" + QByteArray(250, 'x')); // 255 bytes, the most a string holds
    }
    return strings;
}

DnsSdResponder::DnsSdResponder(QObject* parent)
    : QObject(parent)
{
}

DnsSdResponder::~DnsSdResponder()
{
    close();
}

void DnsSdResponder::addDevice(const DnsSdResponderDevice& device)
{
    m_devices.append(device);
}

void DnsSdResponder::clearDevices()
{
    m_devices.clear();
}

// Port 0 lets the system choose, so the port is read back from the socket after the bind. After a
// failure nothing is left open and port() gives 0.
bool DnsSdResponder::listenUnicast(const QHostAddress& address, quint16 port)
{
    close();
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port)) {
        close();
        return false;
    }
    m_multicast = false;
    m_port = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &DnsSdResponder::readDatagrams);
    return true;
}

bool DnsSdResponder::listenMulticast(const QHostAddress& group, quint16 port, const QNetworkInterface& iface)
{
    close();
    m_socket = new QUdpSocket(this);
    // Sharing the port lets this socket sit beside other mDNS programs on the same host, which
    // bind the same one.
    if (!m_socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
        || !m_socket->joinMulticastGroup(group, iface)) {
        close();
        return false;
    }
    // Joining the group only covers receiving; this picks the interface that replies leave by.
    m_socket->setMulticastInterface(iface);
    m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
    m_multicast = true;
    m_group = group;
    m_port = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &DnsSdResponder::readDatagrams);
    return true;
}

// Can be called repeatedly, and from a slot of the socket itself: the deletion is deferred to the
// event loop, and the null pointer ends the loop in readDatagrams(). Devices and recorded
// questions are kept.
void DnsSdResponder::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_port = 0;
}

quint16 DnsSdResponder::port() const
{
    return m_port;
}

// Appends to `additionals` without clearing it, so one list can collect the extras of several
// questions; null drops them. An ANY question for an instance name yields its SRV and TXT as
// answers and its A record as an additional.
QList<DnsRecord> DnsSdResponder::answer(const DnsQuestion& question, QList<DnsRecord>* additionals) const
{
    QList<DnsRecord> answers;
    QList<DnsRecord> extra;
    for (const DnsSdResponderDevice& device : m_devices) {
        const DnsName instance = device.instanceName();
        const DnsName host = device.hostName();
        const DnsRecord ptr = DnsRecord::makePtr(serviceName(), instance, ttl);
        const DnsRecord srv = uniqueRecord(DnsRecord::makeSrv(instance, DnsSrvData {0, 0, device.port, host}, ttl));
        const DnsRecord txt = uniqueRecord(DnsRecord::makeTxt(instance, device.txtStrings(), ttl));
        const DnsRecord a = uniqueRecord(DnsRecord::makeA(host, device.address.toIPv4Address(), ttl));
        if (question.name == serviceName() && asks(question, DnsType::PTR)) {
            addUnique(answers, ptr);
            if (includeAdditionals) {
                addUnique(extra, srv);
                addUnique(extra, txt);
                addUnique(extra, a);
            }
        }
        if (question.name == instance) {
            if (asks(question, DnsType::SRV)) {
                addUnique(answers, srv);
                if (includeAdditionals) {
                    addUnique(extra, a);
                }
            }
            if (asks(question, DnsType::TXT)) {
                addUnique(answers, txt);
            }
        }
        if (question.name == host && asks(question, DnsType::A)) {
            addUnique(answers, a);
        }
    }
    if (additionals) {
        for (const DnsRecord& r : std::as_const(extra)) {
            if (!answers.contains(r)) {
                addUnique(*additionals, r);
            }
        }
    }
    return answers;
}

void DnsSdResponder::readDatagrams()
{
    // Drains the socket, since one readyRead can stand for several datagrams.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        DnsMessage query;
        try {
            query = parseDnsMessage(datagram.data());
        } catch (const DnsFormatError&) {
            continue;
        }
        // On a multicast group the replies of other responders arrive here as well and must not be
        // taken for questions.
        if (query.isResponse() || query.opcode() != 0) {
            continue;
        }
        DnsMessage response;
        response.flags = DnsMessage::kFlagResponse | DnsMessage::kFlagAuthoritative;
        for (const DnsQuestion& q : std::as_const(query.questions)) {
            // Recorded before the lookup, so questions that get no answer are listed too.
            m_questions.append(q);
            for (const DnsRecord& r : answer(q, &response.additionals)) {
                addUnique(response.answers, r);
            }
        }
        // answer() only removes duplicates within one question. With a PTR question followed by an
        // SRV question, the SRV record is first an additional and then an answer.
        response.additionals.removeIf([&](const DnsRecord& r) { return response.answers.contains(r); });
        if (response.answers.isEmpty()) {
            continue; // nothing known: stay silent
        }
        // A full mDNS querier sends from the group's port; any other source port marks a one-shot
        // query, which listens only on its own port.
        const bool toGroup = m_multicast && datagram.senderPort() == m_port;
        if (!toGroup) {
            // A one-shot or unicast query: the answer goes back to the sender with
            // the query's id and questions.
            response.id = query.id;
            response.questions = query.questions;
        }
        QByteArray bytes;
        try {
            bytes = encodeDnsMessage(response);
        } catch (const DnsFormatError&) {
            continue;
        }
        if (toGroup) {
            m_socket->writeDatagram(bytes, m_group, m_port);
        } else {
            m_socket->writeDatagram(bytes, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        }
    }
}
