/*
 * Connects the Wi-Fi scanner's results to the batches of a discovery source. A start subscribes
 * and then requests a scan, results flow through onResults, and the generation counter lets a stop
 * or a newer start overtake one that is still waiting.
 */
#include "discovery/wifi_hotspot.h"

#include "core/log.h"
#include "discovery/hotspot_name.h"

WifiHotspot::WifiHotspot(std::shared_ptr<WifiScanner> scanner, QObject* parent)
    : DiscoveryService(parent)
    , m_scanner(std::move(scanner))
{
}

QCoro::Task<> WifiHotspot::start()
{
    return startScan(QPointer<WifiHotspot>(this), m_scanner, ++m_generation);
}

QCoro::Task<> WifiHotspot::startScan(
    QPointer<WifiHotspot> self, std::shared_ptr<WifiScanner> scanner, quint64 generation)
{
    try {
        const CanStartScan answer = co_await scanner->canStartScan(true);
        // If a start has generation 1 and a stop comes during the wait, m_generation is 2 and the
        // old start ends without subscribing.
        if (!self || self->m_generation != generation) {
            co_return; // gone, or stopped (or started again) meanwhile
        }
        if (answer != CanStartScan::yes) {
            debugLog(QStringLiteral("wifi hotspot canStartScan: ") + canStartScanName(answer));
            co_return;
        }
        // Drops the subscription of an earlier start, which would otherwise publish each result
        // twice. Subscribing comes before the request so that no result of the scan is missed.
        QObject::disconnect(self->m_subscription);
        self->m_subscription
            = QObject::connect(scanner.get(), &WifiScanner::scannedResults, self.data(), &WifiHotspot::onResults);
        const bool requested = co_await scanner->startScan();
        if (!requested) {
            errorLog(QStringLiteral("wifi hotspot startScan failed"));
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("scan wifi failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> WifiHotspot::stop()
{
    ++m_generation;
    QObject::disconnect(m_subscription);
    m_subscription = {};
    co_return;
}

void WifiHotspot::onResults(const QList<WifiAccessPoint>& accessPoints)
{
    const QList<DiscoveredDevice> batch = hotspotBatch(accessPoints);
    if (!batch.isEmpty()) {
        publish(batch);
    }
}
