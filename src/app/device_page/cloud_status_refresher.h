#pragma once

#include "app/device_page/home_indicators.h"
#include "core/async/call_scope.h"
#include "core/json.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class WyApiClient;

// The reply data of GET "/api/cloud/status": whether the device's two cloud uplinks are
// connected (false when the reply lacks one). Throws JsonReadError for a value that is
// not a boolean.
struct CloudStatusReading {
    bool cloud1 = false;
    bool cloud2 = false;

    bool operator==(const CloudStatusReading&) const = default;
    static CloudStatusReading fromJson(const Json& data);
};

// Keeps the app bar's knowledge of the device's cloud uplinks: reads them once when
// started and then at every tick; a tick that comes while a read runs is dropped. A
// successful read replaces both slots and clears the error; a failed one keeps the
// slots and records the failure.
class CloudStatusRefresher : public QObject {
    Q_OBJECT
public:
    // Reads the uplink states; throws on failure.
    using Reader = std::function<QCoro::Task<CloudStatusReading>()>;

    CloudStatusRefresher(Reader reader, std::chrono::milliseconds interval, QObject* parent = nullptr);

    // The reader of the device API client.
    static Reader deviceReader(WyApiClient* api);

    // Refreshes once and starts the timer.
    void start();
    // One read, unless one is running.
    QCoro::Task<> refresh();

    const CloudFields& fields() const { return m_fields; }
    int readsStarted() const { return m_reads; }

signals:
    void fieldsChanged(const CloudFields& fields);

private:
    // The body of refresh(), run in the refresher's call scope: the reads end with it.
    QCoro::Task<> refreshInScope();
    void setFields(const CloudFields& fields);

    Reader m_reader;
    QTimer m_timer;
    CloudFields m_fields;
    int m_reads = 0;
    CallScope m_calls;
};
