#pragma once

#include "model/discovered_device.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

// "http://<address>:<port>/api/attribute" of a device; the device gateway's address
// and port (OutsideAddresses) stand in for what the device lacks.
QUrl probeUrl(const DiscoveredDevice& device);

// Whether an identity reply names the device: `data.client.deviceId` equals the id.
bool isOwnIdentityReply(const QByteArray& body, const QString& deviceId);

// The HTTP client the probes of one page share (no proxy, no redirects).
std::shared_ptr<QNetworkAccessManager> makeProbeNetwork();

// Asks a device again and again whether it answers as itself on the local network.
// Each start begins a new loop and ends the one before; a loop runs only while the
// generation it started with is current (start, stop and destruction add one). An
// ended loop sends nothing more: one that waits for a reply lets it finish and drops
// it, one that pauses stops at once.
class ReachabilityProbe : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int firstWaitMaxMs = 1999; // the first request after a random 0..max ms
        int pauseMs = 2500; // then every pause + random 0..jitter ms
        int pauseJitterMs = 2999;
        int requestTimeoutMs = 30000;
    };

    ReachabilityProbe(std::shared_ptr<QNetworkAccessManager> network, Timing timing, QObject* parent = nullptr);
    ~ReachabilityProbe() override;

    void start(const QUrl& url, const QString& deviceId);
    void stop();

    int generation() const;
    bool isLooping() const;

signals:
    // The result of each probe of the current loop.
    void probed(bool reachable);

private:
    struct Shared;
    static QCoro::Task<> loop(
        QPointer<ReachabilityProbe> self, std::shared_ptr<Shared> shared, int generation, QUrl url, QString deviceId);
    static QCoro::Task<bool> probeOnce(
        std::shared_ptr<QNetworkAccessManager> network, QUrl url, QString deviceId, int timeoutMs);
    static QCoro::Task<bool> pause(std::shared_ptr<Shared> shared, int generation, int ms);

    std::shared_ptr<Shared> m_shared;
};
