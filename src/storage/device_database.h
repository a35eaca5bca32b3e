#pragma once

#include "model/discovered_device.h"
#include "storage/database_worker.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <type_traits>
#include <utility>

// "main.db", the global database of saved devices with its one table `devices`,
// in the global databases folder. Its handle is opened on first use and then
// shared by every caller; it stays open while the application runs.
//
// Holds only the database worker it runs on (which must outlive it), read before an
// operation's first wait: any number may be made, and a temporary one serves.
class DeviceDatabase {
public:
    static constexpr const char* kFileName = "main.db";
    static constexpr int kVersion = 4;

    // The file under the current application-support folder. Throws FolderError.
    static DatabaseSpec spec();

    // The shared handle (on the database worker thread, inside a job).
    static SqliteDatabase& database(DatabaseRegistry& registry);

    explicit DeviceDatabase(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // Runs `job(database)` on the shared handle, on the database worker.
    template <typename F> auto run(F job) const -> QCoro::Task<std::invoke_result_t<F&, SqliteDatabase&>>
    {
        return m_worker->run(
            [job = std::move(job)](DatabaseRegistry& registry) mutable { return job(database(registry)); });
    }

    // The saved devices as the device list shows them: pinned ones first (the most
    // recently pinned first), then by last sighting and by creation, newest first.
    // Rows with an empty id are left out, and so are (with a log line) rows whose id
    // could not name the device's folder. A failure (database, or a column of the
    // wrong type) reaches the caller.
    QCoro::Task<QList<DiscoveredDevice>> listSavedDevices() const;

    // Pins the device now, or unpins it.
    QCoro::Task<> updateDevicePin(QString deviceId, bool pinned) const;
    QCoro::Task<> updateDeviceName(QString deviceId, QString name) const;

private:
    DatabaseWorker* m_worker;
};
