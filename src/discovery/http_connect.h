#pragma once

#include "discovery/discovery_service.h"

#include <QPointer>
#include <QTimer>

#include <chrono>

// The gateway probe: asks "/api/attribute" on the address a device has on its own
// Wi-Fi hotspot (OutsideAddresses `deviceGatewayHost`/`deviceGatewayPort`, read at
// every run) and publishes the device that answers, as a batch of one with its id,
// name and model (no address, no port: the gateway address is the hotspot's).
// Runs begin 3 s after start and then every 8 s; a run that would overlap the
// previous one is skipped. The delayed first run is not withdrawn by stop.
class HttpConnect : public DiscoveryService {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds firstRunDelay {3000};
        std::chrono::milliseconds period {8000};
        // The longest a probe may take; the device calls' time-out.
        std::chrono::milliseconds timeout {30000};
    };

    explicit HttpConnect(QObject* parent = nullptr);
    HttpConnect(Options options, QObject* parent = nullptr);

    // Schedules the runs; never throws.
    QCoro::Task<> start() override;
    // Cancels the timer and clears the busy flag.
    QCoro::Task<> stop() override;

    bool isBusy() const { return m_busy; }

private:
    static QCoro::Task<> runDiscovery(QPointer<HttpConnect> self);
    void onTick();

    Options m_options;
    bool m_busy = false;
    quint64 m_runs = 0; // the run that holds the busy flag clears it

    QTimer m_timer;
};
