#pragma once

#include "model/device.h"
#include "model/discovered_device.h"
#include "ui/device_list/logic/reachability_probe.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The focal lengths of a saved device's camera factory calibrations, by camera id.
QList<std::int64_t> focalLengthsOf(const Device& device);

// "8mm 16mm".
QString focalLengthText(const QList<std::int64_t>& focalLengths);

// The badge colour of a device id: opaque, red, green and blue from bits 16-23, 8-15
// and 0-7 of a stable hash of the id.
QColor deviceBadgeColor(const QString& deviceId);

// Whether the platform marks a device entity active; throws when it cannot tell.
using PlatformActiveCheck = std::function<QCoro::Task<bool>(QString entityUuid)>;

// The check against the signed-in platform: the device entity's server attribute
// "active" must be the flag true.
PlatformActiveCheck platformActiveCheck();

// Removes what a deleted device leaves on this computer: its folder of databases
// (after closing the handles open on them) and its camera pictures, each when it
// exists. Throws the first failure. The id must pass isSafePathComponent.
QCoro::Task<> deleteDeviceData(QString deviceId);

// A device card's state: whether the device answers on the local network as itself
// (the probe loop runs while the card lives), whether the platform marks it active,
// and the focal lengths of its saved calibrations.
class DeviceCardModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<QNetworkAccessManager> network;
        ReachabilityProbe::Timing timing;
        PlatformActiveCheck checkActive;
    };

    DeviceCardModel(DiscoveredDevice device, Deps deps, QObject* parent = nullptr);

    // Starts the probe loop and the platform check, and reads the saved calibrations.
    void start();
    // The list republished the device.
    void setDevice(const DiscoveredDevice& device);

    const DiscoveredDevice& device() const { return m_device; }
    bool available() const { return m_available; }
    bool online() const { return m_online; }
    const QList<std::int64_t>& focalLengths() const { return m_focalLengths; }
    int probeGeneration() const { return m_probe.generation(); }

signals:
    void changed();

private:
    void startConnectivityLoop();
    QCoro::Task<> checkOnline();
    QCoro::Task<> loadFocalLengths();

    DiscoveredDevice m_device;
    Deps m_deps;
    ReachabilityProbe m_probe;
    bool m_available = false;
    bool m_online = false;
    QList<std::int64_t> m_focalLengths;
};
