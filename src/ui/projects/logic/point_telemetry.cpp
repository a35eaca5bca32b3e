/*
 * Keeps one metric's series for the selected points in line with the settings and reports through
 * changed() and problem(). reload resolves the metric, then goes either to loadHistory, which
 * publishes once all points have answered, or to subscribe, whose updates pass through
 * onLiveUpdate into m_buffers and reach m_series when the flush timer fires. Both paths begin with
 * clear, which raises the counters in m_generations, and note the new number afterwards; work
 * carrying an older number is dropped. setSettings and setSelection only store values, so a reload
 * has to follow them.
 */
#include "ui/projects/logic/point_telemetry.h"

#include "core/async/detached.h"
#include "platform/attribute_service.h"
#include "platform/telemetry_websocket_service.h"
#include "platform/telemetry_ws_messages.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "ui/projects/logic/point_detail_rules.h"

#include <nlohmann/json.hpp>

#include <QPointer>

using namespace brenmor_client;

PointTelemetry::PointTelemetry(ThingsboardClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    // A caller can replace the clock only after construction, so this default custom range comes
    // from the system clock. It spans 259200 seconds, which is 3 days of 86400.
    const QDateTime start = now();
    m_settings.customEnd = start;
    m_settings.customStart = start.addSecs(-259200);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] {
        m_flushPending = false;
        if (!m_generations.liveCurrent(m_flushGeneration)) {
            return;
        }
        // Live loading ends with the first flush, not when the subscriptions are sent.
        m_loading = false;
        m_series = m_buffers.filtered(m_settings.realtimeMode, now().toMSecsSinceEpoch());
        emit changed();
    });
}

PointTelemetry::~PointTelemetry()
{
    // Unsubscribes while the members still exist, and quietly, so that no listener is called with
    // a half-destroyed object.
    clear(std::nullopt, false);
}

void PointTelemetry::setSelection(std::vector<MonitoringPoint> selected, std::optional<QString> metric)
{
    m_selected = std::move(selected);
    m_metric = std::move(metric);
}

void PointTelemetry::clear(std::optional<QString> metric, bool notify)
{
    // Raised first, so that anything arriving during the steps below already counts as outdated.
    m_generations.clear();
    m_flushTimer.stop();
    m_flushPending = false;
    for (const auto& subscriber : m_subscribers) {
        // Disconnecting before unsubscribing keeps signals raised by the unsubscribe itself from
        // reaching this object.
        disconnect(subscriber.get(), nullptr, this, nullptr);
        subscriber->unsubscribe();
    }
    m_subscribers.clear();
    m_buffers.clear();
    m_metric = std::move(metric);
    m_loading = false;
    m_series.clear();
    m_lastQuery.reset();
    m_intervalUsedMs.reset();
    if (notify) {
        emit changed();
    }
}

void PointTelemetry::reload()
{
    if (m_selected.empty()) {
        clear();
        return;
    }
    // The result can differ from the user's pick when no selected point offers it; both paths then
    // store the resolved metric in m_metric.
    const std::optional<QString> metric = resolveMetric(m_metric, m_selected);
    if (!metric) {
        clear();
        return;
    }
    if (m_settings.mode == PointViewMode::realtime) {
        subscribe(*metric);
    } else {
        // Runs on by itself; it checks its generation after every wait.
        m_calls.run([&] { runInBackground(loadHistory(*metric), QStringLiteral("Point history")); });
    }
}

void PointTelemetry::refilter()
{
    // The buffers hold values outside the window too, so widening it brings older ones back. While
    // history is shown the buffers are empty, and calling this would blank the series.
    m_series = m_buffers.filtered(m_settings.realtimeMode, now().toMSecsSinceEpoch());
    emit changed();
}

// The metric is taken by value because the coroutine outlives the local variable in reload.
QCoro::Task<> PointTelemetry::loadHistory(QString metric)
{
    clear(metric, false);
    const TelemetryQueryParams range
        = historyRange(m_settings.preset, m_settings.customStart, m_settings.customEnd, now());
    // Equal custom times give such an empty range. The clear above was silent, so this one
    // announces the emptied state.
    if (range.startTs >= range.endTs) {
        clear(metric, true);
        co_return;
    }
    // Must be noted after clear; a number taken before it would be outdated at once.
    const std::uint64_t generation = m_generations.history();
    // The platform refuses an aggregated read of too many intervals: a long range is
    // asked with a coarser interval than the chosen one.
    const std::int64_t interval = m_settings.aggregation == PointAggregation::none
        ? 0
        : fittingIntervalMs(m_settings.intervalMs, range, pointdata::kIntervalsMs);
    m_metric = metric;
    m_loading = true;
    m_series.clear();
    m_lastQuery = range;
    if (m_settings.aggregation != PointAggregation::none) {
        m_intervalUsedMs = interval;
    }
    emit changed();

    const Aggregation aggregation = platformAggregation(m_settings.aggregation);
    struct Pending {
        QString pointId;
        QString pointKey;
        std::optional<QCoro::Task<std::vector<TsKvEntry>>> task;
    };
    // All requests are created before the first wait, so they run side by side. Ids and keys are
    // copied now because the selection may change while the answers are pending.
    std::vector<Pending> pending;
    for (const auto& point : m_selected) {
        Pending p {point.id.id(), uniquePointKey(point, m_selected), std::nullopt};
        if (!p.pointId.isEmpty()) {
            p.task.emplace(m_client.getAttributeService().getTimeseries(
                point.id, QStringList {metric}, aggregation, interval, range.startTs, range.endTs));
        }
        pending.push_back(std::move(p));
    }
    // The object can be destroyed during any wait, so members are touched only after this pointer
    // has been checked.
    QPointer<PointTelemetry> self(this);
    PointSeries answers;
    bool failed = false;
    for (auto& p : pending) {
        if (!p.task) {
            // A point without an id is not asked for, but still gets an empty series.
            answers[p.pointId];
            continue;
        }
        try {
            const std::vector<TsKvEntry> entries = co_await std::move(*p.task);
            if (self) {
                answers[p.pointId] = historySeries(entries, metric, p.pointKey);
            }
        } catch (...) {
            // The loop goes on, so the remaining tasks are still awaited and the failure is
            // reported once at the end.
            failed = true;
        }
        if (!self) {
            co_return;
        }
    }
    // After a newer reload the loading flag and series belong to that one, so they are left alone.
    if (!self || !m_generations.historyCurrent(generation)) {
        co_return;
    }
    m_loading = false;
    // With three points and one failure, the two good answers are discarded as well, so a partial
    // result never looks complete.
    if (failed) {
        m_series.clear();
        emit changed();
        emit problem(Problem::historyFailed, QString());
        co_return;
    }
    m_series = std::move(answers);
    emit changed();
}

void PointTelemetry::subscribe(const QString& metric)
{
    clear(metric, false);
    const std::uint64_t generation = m_generations.live();
    m_metric = metric;
    m_loading = true;
    m_series.clear();
    m_lastQuery.reset();
    emit changed();
    for (const auto& point : m_selected) {
        if (point.id.id().isEmpty()) {
            continue;
        }
        const QString pointId = point.id.id();
        const QString key = uniquePointKey(point, m_selected);
        auto subscriber = TelemetrySubscriber::createEntityAttributesSubscription(
            QStringLiteral("LATEST_TELEMETRY"), point.id, QStringList {metric}, m_client.getTelemetryService());
        // Signals are connected before subscribe() is called, so no early update is missed. The
        // lambdas copy what they need, since the locals are gone when they run.
        connect(subscriber.get(), &TelemetrySubscriber::dataStream, this,
            [this, generation, pointId, key, metric](
                const SubscriptionUpdate& update) { onLiveUpdate(generation, pointId, key, metric, update); });
        connect(
            subscriber.get(), &TelemetrySubscriber::dataStreamError, this, [this, generation](const QString& error) {
                if (m_generations.liveCurrent(generation)) {
                    emit problem(Problem::connectionFailed, error);
                }
            });
        connect(subscriber.get(), &TelemetrySubscriber::reconnectStream, this, [this, generation] {
            if (m_generations.liveCurrent(generation)) {
                emit problem(Problem::reconnected, QString());
            }
        });
        m_subscribers.push_back(subscriber);
        subscriber->subscribe();
    }
    // Without a subscriber no flush will ever come, so loading has to end here.
    if (m_subscribers.empty()) {
        m_loading = false;
        emit changed();
    }
}

void PointTelemetry::onLiveUpdate(std::uint64_t generation, const QString& pointId, const QString& pointKey,
    const QString& metric, const SubscriptionUpdate& update)
{
    if (!m_generations.liveCurrent(generation)) {
        return;
    }
    // Code 0 counts as success. Any other code drops the update's data; without a message, code 3
    // is reported as "3".
    if (update.errorCode && *update.errorCode != 0) {
        emit problem(Problem::subscriptionFailed, update.errorMsg.value_or(QString::number(*update.errorCode)));
        return;
    }
    auto it = update.data.find(metric);
    if (it == update.data.end() || it->second.empty()) {
        return;
    }
    std::vector<std::pair<std::int64_t, Json>> values;
    values.reserve(it->second.size());
    for (const TsValue& value : it->second) {
        // A missing value becomes JSON null, which LiveBuffers::append drops.
        values.emplace_back(value.ts, value.value ? Json(toStdString(*value.value)) : Json());
    }
    m_buffers.append(pointId, pointKey, values);
    // Scheduled even when no value was numeric, so that loading still ends.
    scheduleFlush(generation);
}

void PointTelemetry::scheduleFlush(std::uint64_t generation)
{
    // A running timer is not restarted, so a steady stream cannot postpone the flush: updates at
    // 0, 100 and 350 ms appear together at about 400 ms.
    if (m_flushPending) {
        return;
    }
    m_flushPending = true;
    m_flushGeneration = generation;
    m_flushTimer.start();
}
