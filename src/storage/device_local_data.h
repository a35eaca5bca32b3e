#pragma once

#include "storage/database_worker.h"

#include <QCoroTask>
#include <QString>

// The files a device leaves on this computer beside its saved row.
class DeviceLocalData {
public:
    // `worker`, the database worker that holds the open files, must outlive this; it is
    // read before the first wait, so a temporary DeviceLocalData serves.
    explicit DeviceLocalData(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // Closes every open database handle of the device's folder of databases
    // (targets, telemetry, environment), then removes the folder with everything in
    // it; nothing when it does not exist. Jobs submitted later that use the device
    // open new files. Throws UnsafePathComponentError for an id that cannot name a
    // folder, and DatabaseError when the folder cannot be removed.
    QCoro::Task<> deleteDatabases(QString deviceId) const;

private:
    DatabaseWorker* m_worker;
};
