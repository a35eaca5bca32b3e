#pragma once

#include "discovery/dns_message.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>

class QUdpSocket;

// One device as the responder advertises it.
struct DnsSdResponderDevice {
    QString deviceId;
    QString model; // "deviceModel"; left out of the TXT record when empty
    QString name; // "deviceName"; left out when empty
    QString path = QStringLiteral("/api");
    quint16 port = 9999; // the device's HTTP port (SRV)
    QHostAddress address = QHostAddress(QHostAddress::LocalHost); // the A record
    QString instance; // service instance label; empty: "WY " + the device id (or "device")

    // Faults: the TXT record says "deviceId=" (the client must ask the device), or it
    // also holds odd lines (a line without "=", one with an empty key, a duplicate
    // "deviceName" whose later line wins, and a 255-byte string).
    bool emptyDeviceId = false;
    bool oddTxtLines = false;

    DnsName instanceName() const; // <instance>._wydevice._tcp.local
    DnsName hostName() const; // wy-<id>.local
    QList<QByteArray> txtStrings() const;
};

// Answers DNS-SD questions for "_wydevice._tcp.local" and the names below it:
//  - unicast: on an address and port of the caller's choice (127.0.0.1 in tests),
//    answering every sender by unicast with its id and questions echoed;
//  - multicast: joined to a group on one interface (inside a test's own network
//    namespace), answering queries from the group's port on the group and others
//    (one-shot queries) by unicast.
// A PTR answer carries the SRV, TXT and A records as additional records unless
// `includeAdditionals` is off, so that the client has to ask for each.
class DnsSdResponder : public QObject {
    Q_OBJECT
public:
    explicit DnsSdResponder(QObject* parent = nullptr);
    ~DnsSdResponder() override;

    void addDevice(const DnsSdResponderDevice& device);
    void clearDevices();
    QList<DnsSdResponderDevice> devices() const { return m_devices; }

    bool includeAdditionals = true;
    quint32 ttl = 120;

    bool listenUnicast(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    bool listenMulticast(const QHostAddress& group, quint16 port, const QNetworkInterface& iface);
    void close();
    quint16 port() const;

    // Every question received so far, in order.
    QList<DnsQuestion> questions() const { return m_questions; }
    void clearQuestions() { m_questions.clear(); }

    // The answer records for one question (empty when the responder knows nothing).
    // Additional records go to `additionals`.
    QList<DnsRecord> answer(const DnsQuestion& question, QList<DnsRecord>* additionals) const;

private:
    void readDatagrams();

    QList<DnsSdResponderDevice> m_devices;
    QUdpSocket* m_socket = nullptr;
    bool m_multicast = false;
    QHostAddress m_group;
    quint16 m_port = 0;
    QList<DnsQuestion> m_questions;
};
