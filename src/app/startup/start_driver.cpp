/*
 * Runs the start repository once and publishes its progress through stateChanged, timed by the
 * injected clock. Success is held back so that a quick start does not flash past, while a failure
 * is published at once, without any wait.
 */
#include "app/startup/start_driver.h"

#include "core/error_text.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QTimer>

qint64 SystemStartClock::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<void> SystemStartClock::sleepMs(qint64 ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(static_cast<int>(ms));
    co_await timer;
}

StartDriver::StartDriver(Repository repository, std::shared_ptr<StartClock> clock, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_clock(std::move(clock))
{
}

void StartDriver::publish(StartState state)
{
    // Stored before the signal goes out, so a slot that calls state() already sees the new value.
    m_state = std::move(state);
    emit stateChanged(m_state);
}

QCoro::Task<void> StartDriver::run()
{
    if (m_started) {
        co_return;
    }
    m_started = true;
    const qint64 t0 = m_clock->nowMs();
    publish(StartState {});

    std::optional<AppConfig> config;
    std::exception_ptr failure;
    try {
        config = co_await m_repository();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!config) {
        StartState failed;
        failed.kind = StartState::Kind::failed;
        failed.error = failure;
        failed.errorText = exceptionText(failure);
        publish(std::move(failed));
        co_return;
    }

    const qint64 cost = m_clock->nowMs() - t0;
    const qint64 remaining = kMinimumStartMs - cost;
    StartState loaded;
    loaded.kind = StartState::Kind::loaded;
    loaded.costMs = cost;
    loaded.config = *config;
    publish(loaded);

    // A repository that took 150 ms leaves 450 ms to wait. One that took 700 ms gives -100, so the
    // 50 ms settling time applies instead.
    co_await m_clock->sleepMs(remaining > 0 ? remaining : kSettleMs);

    StartState success;
    success.kind = StartState::Kind::success;
    success.costMs = cost;
    success.config = *config;
    publish(std::move(success));
}
