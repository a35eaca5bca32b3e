#pragma once

#include "discovery/device_txt.h"
#include "discovery/discovery_service.h"
#include "discovery/dns_sd_querier.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// The DNS-SD discovery source: browses "_wydevice._tcp.local" on the local networks
// and publishes one batch of devices per run. Runs begin 3 s after start and then
// every 8 s; a run that would overlap the previous one is skipped. A device whose TXT
// record has no device id is asked for it at "/api/attribute" on its advertised
// address and port.
//
// The destination comes from OutsideAddresses (`dnsSdGroup`, `dnsSdPort`) at each
// start: a multicast group is searched on every suitable interface, any other
// address is asked by unicast (test networks and the simulated device).
class MdnsLookup : public DiscoveryService {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds firstRunDelay {3000};
        std::chrono::milliseconds period {8000};
        std::chrono::milliseconds answerWindow {1000};
        std::chrono::milliseconds httpTimeout {30000};
        bool allowLoopbackInterfaces = false; // test networks only
    };

    static inline const QString kServiceType = QStringLiteral("_wydevice._tcp.local");

    explicit MdnsLookup(QObject* parent = nullptr);
    MdnsLookup(Options options, QObject* parent = nullptr);
    ~MdnsLookup() override;

    // Creates the resolver client and joins the interfaces (throws when it cannot),
    // then schedules the runs.
    QCoro::Task<> start() override;
    // Cancels the timer and drops the client. The delayed first run is not withdrawn;
    // without a client it does nothing.
    QCoro::Task<> stop() override;

    bool isBusy() const { return m_busy; }
    // The client between start and stop (for tests and diagnostics).
    const DnsSdQuerier* client() const { return m_client.get(); }

    // The device id at "data.client.deviceId" of the reply to GET "/api/attribute"
    // at the address and port; nothing for another status or an absent id. Throws
    // std::runtime_error on a failed request or an unreadable body.
    static QCoro::Task<std::optional<QString>> askDeviceId(
        QString address, int port, std::chrono::milliseconds timeout);

private:
    static QCoro::Task<> runDiscovery(QPointer<MdnsLookup> self);
    static QCoro::Task<> discover(std::shared_ptr<DnsSdQuerier> client, std::chrono::milliseconds httpTimeout,
        std::shared_ptr<QList<DiscoveredDevice>> batch);
    void onTick();

    Options m_options;
    std::shared_ptr<DnsSdQuerier> m_client;
    bool m_busy = false;
    QTimer m_timer;
};
