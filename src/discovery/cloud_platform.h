#pragma once

#include "discovery/discovery_service.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace brenmor_client {
class TbClientService;
}

// The platform discovery source: while a user is signed in, pages through the
// platform's device entities (50 a page) and publishes them as one batch per run,
// each with its device id, name, model and entity id. An entity without a device id
// whose `active` attribute is "true" is asked for it through the platform's two-way
// RPC. Runs begin 3 s after start and then every 30 s; a run that would overlap the
// previous one is skipped; a run that meets a stop ends without publishing.
class CloudPlatform : public DiscoveryService {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds firstRunDelay {3000};
        std::chrono::milliseconds period {30000};
    };

    static constexpr int kPageSize = 50;

    // Over the login service `login`, which must outlive the source.
    CloudPlatform(brenmor_client::TbClientService& login, Options options, QObject* parent = nullptr);

    // Sets the started flag and schedules the runs; never throws.
    QCoro::Task<> start() override;
    // Cancels the timer and clears the busy and started flags.
    QCoro::Task<> stop() override;

    bool isStarted() const { return m_started; }
    bool isBusy() const { return m_busy; }

private:
    struct Run;
    static QCoro::Task<> runDiscovery(QPointer<CloudPlatform> self);
    static QCoro::Task<> loadCloudDevices(std::shared_ptr<Run> run);
    void onTick();

    QPointer<brenmor_client::TbClientService> m_login;
    Options m_options;
    bool m_started = false;
    quint64 m_starts = 0; // a run belongs to the start it began in
    bool m_busy = false;
    quint64 m_runs = 0; // the run that holds the busy flag clears it
    QTimer m_timer;
};
