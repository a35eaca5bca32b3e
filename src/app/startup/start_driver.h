#pragma once

#include "app/settings/app_config.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

// The states of the start, in the order they are published: starting, then loaded and
// success, or failed (which publishes neither loaded nor success).
struct StartState {
    enum class Kind { starting, loaded, success, failed };
    Kind kind = Kind::starting;
    qint64 costMs = 0; // loaded
    AppConfig config; // loaded, success
    std::exception_ptr error; // failed
    QString errorText; // failed
};

// Time as the start driver sees it (a test passes its own).
class StartClock {
public:
    virtual ~StartClock() = default;
    virtual qint64 nowMs() = 0;
    virtual QCoro::Task<void> sleepMs(qint64 ms) = 0;
};

// The wall clock and real timers.
class SystemStartClock : public StartClock {
public:
    qint64 nowMs() override;
    QCoro::Task<void> sleepMs(qint64 ms) override;
};

// Runs the start repository behind the splash page: publishes starting, loaded as soon as
// the repository has finished, and success 600 ms after the start began (or 50 ms after
// loaded when the repository took 600 ms or longer). A failure publishes failed.
class StartDriver : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMinimumStartMs = 600;
    static constexpr qint64 kSettleMs = 50;

    using Repository = std::function<QCoro::Task<AppConfig>()>;

    StartDriver(Repository repository, std::shared_ptr<StartClock> clock = std::make_shared<SystemStartClock>(),
        QObject* parent = nullptr);

    // Runs the start once; later calls do nothing. Completes after success or failed.
    QCoro::Task<void> run();

    const StartState& state() const { return m_state; }

signals:
    void stateChanged(const StartState& state);

private:
    void publish(StartState state);

    Repository m_repository;
    std::shared_ptr<StartClock> m_clock;
    StartState m_state;
    bool m_started = false;
};
