#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

// One access point of a Wi-Fi scan.
struct WifiAccessPoint {
    QString ssid;
    QString bssid; // "aa:bb:cc:dd:ee:ff"; empty when unknown
    int signalLevel = 0; // signal quality, 0..100
    int frequency = 0; // MHz; 0 when unknown

    bool operator==(const WifiAccessPoint&) const = default;
};

Q_DECLARE_METATYPE(WifiAccessPoint)

// Whether a scan can start.
enum class CanStartScan {
    yes,
    notSupported, // no scanning service on this computer
    noWifiDevice, // the service knows no Wi-Fi adapter
    noPermission, // the user or the system has not allowed scans
    failed, // the service could not be asked
};

QString canStartScanName(CanStartScan answer); // "yes", "notSupported", ...

// The computer's Wi-Fi access-point scanner. Lists of access points arrive on
// `scannedResults` whenever the system has new scan results, also for scans that
// another program requested.
class WifiScanner : public QObject {
    Q_OBJECT
public:
    explicit WifiScanner(QObject* parent = nullptr);

    // `askPermissions`: the scanner may ask the user or the system for what it needs.
    virtual QCoro::Task<CanStartScan> canStartScan(bool askPermissions) = 0;
    // Requests a scan; false when no adapter accepted the request.
    virtual QCoro::Task<bool> startScan() = 0;

signals:
    void scannedResults(const QList<WifiAccessPoint>& accessPoints);
};

// The scanner of this system: NetworkManager on Linux, the WLAN service on Windows,
// elsewhere one that answers `notSupported`.
std::shared_ptr<WifiScanner> createSystemWifiScanner();
