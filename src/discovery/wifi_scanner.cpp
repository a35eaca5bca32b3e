/*
 * Picks the platform's scanner at compile time and holds what the scanners share: the names of the
 * scan answers and the registration of the result types. On platforms other than Linux and
 * Windows, a class that declines each request takes the scanner's place, so callers need no
 * platform checks.
 */
#include "discovery/wifi_scanner.h"

#if defined(__linux__)
#include "discovery/network_manager_wifi_scanner.h"
#elif defined(_WIN32)
#include "discovery/windows_wifi_scanner.h"
#else
namespace {

class UnsupportedWifiScanner final : public WifiScanner {
public:
    QCoro::Task<CanStartScan> canStartScan(bool) override { co_return CanStartScan::notSupported; }
    QCoro::Task<bool> startScan() override { co_return false; }
};

} // namespace
#endif

QString canStartScanName(CanStartScan answer)
{
    switch (answer) {
    case CanStartScan::yes:
        return QStringLiteral("yes");
    case CanStartScan::notSupported:
        return QStringLiteral("notSupported");
    case CanStartScan::noWifiDevice:
        return QStringLiteral("noWifiDevice");
    case CanStartScan::noPermission:
        return QStringLiteral("noPermission");
    case CanStartScan::failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

WifiScanner::WifiScanner(QObject* parent)
    : QObject(parent)
{
    // Queued signal connections copy their arguments through the meta-type system, so both types
    // are registered before a scanner can emit.
    qRegisterMetaType<WifiAccessPoint>();
    qRegisterMetaType<QList<WifiAccessPoint>>();
}

std::shared_ptr<WifiScanner> createSystemWifiScanner()
{
#if defined(__linux__)
    return std::make_shared<NetworkManagerWifiScanner>();
#elif defined(_WIN32)
    return createWindowsWifiScanner();
#else
    return std::make_shared<UnsupportedWifiScanner>();
#endif
}
