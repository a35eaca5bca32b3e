#pragma once

#include "discovery/dns_message.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

class QUdpSocket;

// A small DNS-SD resolver client over UDP (IPv4). Two ways of sending:
//
//  - multicast (a multicast group address): one socket joined on every suitable
//    interface (up, running, able to multicast, with an IPv4 address, neither
//    loopback nor point-to-point), bound to the group's port when it can share it,
//    else to any free port (answers then come back by unicast). Questions go out on
//    every joined interface. Answers are taken only from senders on the link of a
//    joined interface.
//  - unicast (any other address): questions go to that address and port only, and
//    answers are taken only from it.
//
// A question collects the answers that arrive until its window closes. Answers are
// cached by their TTL (answer and additional sections alike); a question whose
// answer is cached (other than a PTR browse) is answered from the cache at once
// without going on the wire, and a PTR question starts with the cached answers.
class DnsSdQuerier : public QObject {
    Q_OBJECT
public:
    struct Options {
        QHostAddress destination; // multicast group, or a unicast address
        quint16 port = 5353; // destination port (and the group's port)
        std::chrono::milliseconds window {1000}; // how long a question collects answers
        bool allowLoopbackInterfaces = false; // test networks: join loopback interfaces too
        int cacheCapacity = 512; // records kept at most
    };

    explicit DnsSdQuerier(Options options, QObject* parent = nullptr);
    ~DnsSdQuerier() override;

    // Opens the socket and joins the interfaces. Throws std::runtime_error when no
    // socket can be bound or no interface can be joined.
    void start();
    // Closes the socket and ends the open questions at once; later questions get nothing.
    void stop();
    bool isRunning() const { return m_running; }

    bool isMulticast() const { return m_multicast; }
    quint16 localPort() const; // the port answers come to; 0 when not running
    // The interfaces joined by start() (multicast only).
    QList<QNetworkInterface> joinedInterfaces() const { return m_interfaces; }

    // Asks one question (class IN) and gives the distinct answers in arrival order.
    QCoro::Task<QList<DnsRecord>> lookup(DnsName name, DnsType type);

    // Whether an interface with these properties is joined.
    static bool isSuitableInterface(QNetworkInterface::InterfaceFlags flags, bool hasIpv4, bool allowLoopback);

private:
    struct CachedRecord {
        DnsRecord record;
        QDeadlineTimer expiry;
        qint64 receivedAt = 0; // ms on the monotonic clock
    };
    struct PendingQuestion {
        DnsName name;
        std::uint16_t type = 0;
        QList<DnsRecord> answers;
        QPointer<QTimer> window;
    };

    void readDatagrams();
    bool acceptSender(const QHostAddress& sender, quint16 port) const;
    void takeRecord(const DnsRecord& record, qint64 now);
    void purgeExpired();
    QList<DnsRecord> cached(const DnsName& name, std::uint16_t type) const;
    void send(const DnsName& name, DnsType type);

    Options m_options;
    bool m_multicast = false;
    bool m_running = false;
    QUdpSocket* m_socket = nullptr;
    QList<QNetworkInterface> m_interfaces;
    QList<CachedRecord> m_cache;
    QList<std::shared_ptr<PendingQuestion>> m_pending;
};
