/*
 * Polls the device's cloud status and publishes it as one CloudFields value. Both start() and the
 * timer enter refresh(), which runs refreshInScope() in the call scope. That body marks the fields
 * as loading, awaits the reader and stores the outcome through setFields(), which emits only when
 * the value differs.
 */
#include "app/device_page/cloud_status_refresher.h"

#include "core/json_read.h"
#include "core/log.h"
#include "device/wy_api_client.h"

#include <nlohmann/json.hpp>

#include <QPointer>

CloudStatusReading CloudStatusReading::fromJson(const Json& data)
{
    const JsonObjectReader r(data, "CloudConnectionStatus");
    CloudStatusReading reading;
    reading.cloud1 = r.boolean("cloud1").value_or(false);
    reading.cloud2 = r.boolean("cloud2").value_or(false);
    return reading;
}

namespace {

QCoro::Task<CloudStatusReading> readCloudStatus(WyApiClient* api)
{
    const JsonValue data = co_await api->getCloudStatus();
    co_return CloudStatusReading::fromJson(data.json());
}

} // namespace

CloudStatusRefresher::Reader CloudStatusRefresher::deviceReader(WyApiClient* api)
{
    return [api] { return readCloudStatus(api); };
}

CloudStatusRefresher::CloudStatusRefresher(Reader reader, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] { refresh(); });
}

void CloudStatusRefresher::start()
{
    // A QTimer first fires after a full interval, so this call provides the first reading without
    // that wait.
    refresh();
    m_timer.start();
}

void CloudStatusRefresher::setFields(const CloudFields& fields)
{
    if (fields == m_fields) {
        return;
    }
    // Stored before the signal, so a slot that calls fields() sees the new value.
    m_fields = fields;
    emit fieldsChanged(m_fields);
}

QCoro::Task<> CloudStatusRefresher::refresh()
{
    return m_calls.run([&] { return refreshInScope(); });
}

QCoro::Task<> CloudStatusRefresher::refreshInScope()
{
    // The loading flag doubles as the lock: it is set before the read is awaited and cleared once
    // the outcome is stored.
    if (m_fields.loading || !m_reader) {
        co_return;
    }
    QPointer<CloudStatusRefresher> self(this);
    ++m_reads;
    CloudFields loading = m_fields;
    loading.loading = true;
    setFields(loading);
    std::optional<CloudStatusReading> reading;
    // Both handlers end the exception here and leave `reading` empty, which selects the error
    // branch below.
    try {
        QCoro::Task<CloudStatusReading> read = m_reader();
        reading = co_await std::move(read);
    } catch (const std::exception& e) {
        if (self) {
            debugLog(QStringLiteral("getCloudStatus: ") + QString::fromUtf8(e.what()));
        }
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    // Starting from the current fields keeps the slots on failure: if cloud1 was true, it stays
    // true while lastError becomes true.
    CloudFields next = m_fields;
    next.loading = false;
    if (reading) {
        next.cloud1 = reading->cloud1;
        next.cloud2 = reading->cloud2;
        next.lastError = false;
    } else {
        next.lastError = true;
    }
    setFields(next);
}
