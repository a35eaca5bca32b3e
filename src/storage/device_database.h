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
class DeviceDatabase {
public:
    static constexpr const char* kFileName = "main.db";
    static constexpr int kVersion = 4;

    // The file under the current application-support folder. Throws FolderError.
    static DatabaseSpec spec();

    // The shared handle (on the database worker thread, inside a job).
    static SqliteDatabase& database(DatabaseRegistry& registry);

    // Runs `job(database)` on the shared handle, on the database worker.
    template <typename F> static auto run(F job) -> QCoro::Task<std::invoke_result_t<F&, SqliteDatabase&>>
    {
        return DatabaseWorker::instance().run(
            [job = std::move(job)](DatabaseRegistry& registry) mutable { return job(database(registry)); });
    }

    // The saved devices as the device list shows them: pinned ones first (the most
    // recently pinned first), then by last sighting and by creation, newest first.
    // Rows with an empty id are left out, and so are (with a log line) rows whose id
    // could not name the device's folder. A failure (database, or a column of the
    // wrong type) reaches the caller.
    static QCoro::Task<QList<DiscoveredDevice>> listSavedDevices();

    // Pins the device now, or unpins it.
    static QCoro::Task<> updateDevicePin(QString deviceId, bool pinned);
    static QCoro::Task<> updateDeviceName(QString deviceId, QString name);
};
