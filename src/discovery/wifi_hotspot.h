#pragma once

#include "discovery/discovery_service.h"
#include "discovery/wifi_scanner.h"

#include <QPointer>

#include <memory>

// The hotspot discovery source: asks the Wi-Fi scanner for one scan per start and,
// while started, turns every scan result (also of scans that other programs
// requested) into a batch of the device hotspots found. It has no timer.
class WifiHotspot : public DiscoveryService {
    Q_OBJECT
public:
    explicit WifiHotspot(std::shared_ptr<WifiScanner> scanner, QObject* parent = nullptr);

    // Never throws: every failure is logged.
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;

    bool isSubscribed() const { return static_cast<bool>(m_subscription); }

private:
    static QCoro::Task<> startScan(
        QPointer<WifiHotspot> self, std::shared_ptr<WifiScanner> scanner, quint64 generation);
    void onResults(const QList<WifiAccessPoint>& accessPoints);

    std::shared_ptr<WifiScanner> m_scanner;
    QMetaObject::Connection m_subscription;
    quint64 m_generation = 0; // each start and stop; a start that waited for the scanner checks it
};
