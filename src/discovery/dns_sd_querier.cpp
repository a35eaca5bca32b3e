/*
 * Asks DNS questions over one UDP socket and gathers the answers that arrive within a time window.
 * start() opens the socket and has to come before any lookup. lookup() registers an open question,
 * sends it and sleeps on a timer, while readDatagrams() filters and parses what comes in and hands
 * each record to takeRecord(). That step updates the cache and appends the record to the open
 * questions it matches. The cache and the list of open questions are shared without locks, so
 * everything must run on one thread.
 */
#include "discovery/dns_sd_querier.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace {

// TTL and class are left out on purpose: a repeat with a new TTL then refreshes its cached entry,
// and a withdrawal with TTL 0 still finds the record it withdraws.
bool sameRecord(const DnsRecord& a, const DnsRecord& b)
{
    return a.type == b.type && a.name == b.name && a.data == b.data;
}

bool isHandledType(std::uint16_t type)
{
    switch (static_cast<DnsType>(type)) {
    case DnsType::A:
    case DnsType::PTR:
    case DnsType::SRV:
    case DnsType::TXT:
        return true;
    default:
        return false;
    }
}

// The clock starts at the first call, so only differences between two readings mean anything.
// Changes to the system time do not affect them.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

DnsSdQuerier::DnsSdQuerier(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

DnsSdQuerier::~DnsSdQuerier()
{
    // Open lookups are suspended on timers in their own coroutine frames, so they outlive this
    // object; stop() makes those timers fire soon.
    stop();
}

bool DnsSdQuerier::isSuitableInterface(QNetworkInterface::InterfaceFlags flags, bool hasIpv4, bool allowLoopback)
{
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
        || !flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsPointToPoint)) {
        return false;
    }
    if (flags.testFlag(QNetworkInterface::IsLoopBack) && !allowLoopback) {
        return false;
    }
    return hasIpv4;
}

void DnsSdQuerier::start()
{
    if (m_running) {
        return;
    }
    m_multicast = m_options.destination.isMulticast();
    m_interfaces.clear();
    auto* socket = new QUdpSocket(this);
    if (m_multicast) {
        // Sharing the group's port receives the multicast answers; where it is taken,
        // a free port still gets the answers that responders send back by unicast.
        const bool bound = socket->bind(QHostAddress::AnyIPv4, m_options.port,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
            || socket->bind(QHostAddress::AnyIPv4, 0);
        if (!bound) {
            // The error text has to be read before the socket is deleted.
            const QString error = socket->errorString();
            delete socket;
            throw std::runtime_error("cannot open a DNS-SD socket: " + error.toStdString());
        }
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
        const auto all = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& iface : all) {
            bool hasIpv4 = false;
            for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
                hasIpv4 = hasIpv4 || entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            }
            if (!isSuitableInterface(iface.flags(), hasIpv4, m_options.allowLoopbackInterfaces)) {
                continue;
            }
            // An interface that refuses the join is left out, so it is neither sent on by send()
            // nor used by acceptSender().
            if (socket->joinMulticastGroup(m_options.destination, iface)) {
                m_interfaces.append(iface);
            }
        }
        if (m_interfaces.isEmpty()) {
            delete socket;
            throw std::runtime_error("no network interface to search on");
        }
    } else {
        const QHostAddress local = m_options.destination.isLoopback() ? QHostAddress(QHostAddress::LocalHost)
                                                                      : QHostAddress(QHostAddress::AnyIPv4);
        if (!socket->bind(local, 0)) {
            const QString error = socket->errorString();
            delete socket;
            throw std::runtime_error("cannot open a DNS-SD socket: " + error.toStdString());
        }
    }
    // Set only once nothing can throw any more: after a failed start m_socket is still null and
    // m_running still false.
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &DnsSdQuerier::readDatagrams);
    m_running = true;
}

void DnsSdQuerier::stop()
{
    // Cleared first, so a lookup begun from now on returns an empty list at once.
    m_running = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        // Deleted later rather than here, in case the call comes from inside one of the socket's
        // own signals.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_interfaces.clear();
    for (const auto& pending : std::as_const(m_pending)) {
        if (pending->window) {
            // A zero interval fires on the next pass of the event loop, not inside this call, so
            // m_pending does not change during the loop. Each lookup then returns what it has
            // collected so far.
            pending->window->start(0);
        }
    }
}

quint16 DnsSdQuerier::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QCoro::Task<QList<DnsRecord>> DnsSdQuerier::lookup(DnsName name, DnsType type)
{
    if (!m_running) {
        co_return QList<DnsRecord>();
    }
    purgeExpired();
    auto pending = std::make_shared<PendingQuestion>();
    pending->name = std::move(name);
    pending->type = static_cast<std::uint16_t>(type);
    pending->answers = cached(pending->name, pending->type);
    // Several responders can answer a PTR browse, so cached answers may be incomplete and the
    // question still goes out. Other types return here without waiting.
    if (type != DnsType::PTR && !pending->answers.isEmpty()) {
        co_return pending->answers;
    }
    QTimer window;
    window.setSingleShot(true);
    pending->window = &window;
    m_pending.append(pending);
    send(pending->name, type);
    window.start(m_options.window);

    QPointer<DnsSdQuerier> self(this);
    // The wait lasts the whole window even if an answer comes early; only stop() shortens it.
    co_await window;
    // The querier may have been destroyed during the wait, and m_pending with it. The answers are
    // still valid because this frame shares ownership of the pending question.
    if (self) {
        m_pending.removeOne(pending);
    }
    co_return pending->answers;
}

void DnsSdQuerier::send(const DnsName& name, DnsType type)
{
    DnsMessage query;
    // Multicast queries carry id 0; a unicast query gets an id of its own.
    query.id = m_multicast ? 0 : static_cast<std::uint16_t>(QRandomGenerator::global()->bounded(1, 0x10000));
    query.questions.append(DnsQuestion {name, static_cast<std::uint16_t>(type), kDnsClassIn});
    QByteArray bytes;
    try {
        bytes = encodeDnsMessage(query);
    } catch (const DnsFormatError&) {
        // The lookup is not told: it waits out its window and returns whatever it started with.
        return; // a name that cannot be asked gets no answers
    }
    if (!m_socket) {
        return;
    }
    if (!m_multicast) {
        m_socket->writeDatagram(bytes, m_options.destination, m_options.port);
        return;
    }
    for (const QNetworkInterface& iface : std::as_const(m_interfaces)) {
        // This chooses the outgoing interface for the writes that follow, so it must precede each
        // write.
        m_socket->setMulticastInterface(iface);
        m_socket->writeDatagram(bytes, m_options.destination, m_options.port);
    }
}

bool DnsSdQuerier::acceptSender(const QHostAddress& sender, quint16 port) const
{
    if (!m_multicast) {
        // Tolerant conversion lets an IPv4-mapped IPv6 sender address equal the plain IPv4
        // destination.
        return sender.isEqual(m_options.destination, QHostAddress::TolerantConversion) && port == m_options.port;
    }
    static const auto linkLocal = QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16"));
    // Hosts that assigned themselves a link-local address are on the link though they may match no
    // interface's subnet.
    if (sender.isInSubnet(linkLocal)) {
        return true;
    }
    for (const QNetworkInterface& iface : m_interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.prefixLength() >= 0
                && sender.isInSubnet(entry.ip(), entry.prefixLength())) {
                return true;
            }
        }
    }
    return false;
}

void DnsSdQuerier::readDatagrams()
{
    // Drains the queue, since one readyRead may stand for several datagrams. A rejected datagram
    // has already been taken off, so continue moves on to the next.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()
            || !acceptSender(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()))) {
            continue;
        }
        DnsMessage message;
        try {
            message = parseDnsMessage(datagram.data());
        } catch (const DnsFormatError&) {
            continue;
        }
        // Other hosts' queries to the group arrive here too; only successful responses to standard
        // queries count.
        if (!message.isResponse() || message.opcode() != 0 || message.rcode() != 0) {
            continue;
        }
        const qint64 now = monotonicMs();
        for (const DnsRecord& record : std::as_const(message.answers)) {
            takeRecord(record, now);
        }
        for (const DnsRecord& record : std::as_const(message.additionals)) {
            takeRecord(record, now);
        }
    }
}

void DnsSdQuerier::takeRecord(const DnsRecord& record, qint64 now)
{
    if (record.plainClass() != kDnsClassIn || !isHandledType(record.type)) {
        return;
    }
    if (record.ttl == 0) {
        // A goodbye: the record is withdrawn.
        m_cache.removeIf([&](const CachedRecord& c) { return sameRecord(c.record, record); });
        return;
    }
    if (record.cacheFlush()) {
        // The sender owns this name and type: what others said over a second ago is stale.
        m_cache.removeIf([&](const CachedRecord& c) {
            // The one-second grace keeps records sent in the same burst. With now at 5000, a
            // differing record received at 4500 stays and one received at 3000 goes.
            return c.record.type == record.type && c.record.name == record.name && now - c.receivedAt > 1000
                && !sameRecord(c.record, record);
        });
    }
    // Widened before multiplying: a TTL of 5,000,000 s is 5,000,000,000 ms, which does not fit in
    // 32 bits.
    const QDeadlineTimer expiry(static_cast<qint64>(record.ttl) * 1000);
    bool refreshed = false;
    for (CachedRecord& c : m_cache) {
        if (sameRecord(c.record, record)) {
            // The entry keeps its place in the list, so eviction below follows the order of first
            // arrival, not of last refresh.
            c.record = record;
            c.expiry = expiry;
            c.receivedAt = now;
            refreshed = true;
            break;
        }
    }
    if (!refreshed) {
        m_cache.append(CachedRecord {record, expiry, now});
        while (m_cache.size() > m_options.cacheCapacity) {
            m_cache.removeFirst();
        }
    }
    for (const auto& pending : std::as_const(m_pending)) {
        if (pending->type != record.type || pending->name != record.name) {
            continue;
        }
        // The answer may be there already, from the cache or from an earlier datagram.
        const bool known = std::any_of(pending->answers.cbegin(), pending->answers.cend(),
            [&](const DnsRecord& r) { return sameRecord(r, record); });
        if (!known) {
            pending->answers.append(record);
        }
    }
}

void DnsSdQuerier::purgeExpired()
{
    m_cache.removeIf([](const CachedRecord& c) { return c.expiry.hasExpired(); });
}

QList<DnsRecord> DnsSdQuerier::cached(const DnsName& name, std::uint16_t type) const
{
    QList<DnsRecord> out;
    for (const CachedRecord& c : m_cache) {
        // Expiry is checked again here, so the result does not depend on purgeExpired() having run
        // first.
        if (c.record.type == type && c.record.name == name && !c.expiry.hasExpired()) {
            out.append(c.record);
        }
    }
    return out;
}
