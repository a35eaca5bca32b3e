#pragma once

#include "storage/database_registry.h"
#include "storage/database_worker.h"
#include "storage/displacement_row.h"
#include "storage/filter_method.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Reads the displacement records of a device's "telemetry.db" for the history
// charts. The measurement engine writes the records; this side creates the
// tables when it opens the file first. The file stays open (shared by every
// instance) until closeDeviceDatabase. Holds no state of its own but the database
// worker it runs on (read before an operation's first wait, so a temporary serves).
class TelemetryRepository {
public:
    // `worker` must outlive the repository.
    explicit TelemetryRepository(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // The device's file. Throws UnsafePathComponentError or FolderError.
    static DatabaseSpec spec(const QString& deviceId);

    // The records with startTime <= ts <= endTime, newest first, at most
    // maxDataCount rows:
    //  - without a target, or with filter none: the records themselves (of every
    //    target when none is given); a failure reaches the caller;
    //  - average, max, min: one row per bucket of groupTime (ts - ts % groupTime),
    //    with the bucket's start as ts and each value reduced over the bucket;
    //  - first, last: the earliest or latest record of each bucket (ts / groupTime),
    //    with its own ts.
    //   Grouped rows carry the requested target id. A failure of a grouped query is
    //   logged ("查询标靶数据失败：") and gives the rows read so far.
    // Everything is reduced inside SQLite, and only the newest buckets that can be
    // returned are read.
    QCoro::Task<QList<DisplacementRow>> queryTargetDisplacement(QString deviceId, std::int64_t startTime,
        std::int64_t endTime, FilterMethod filterMethod, std::int64_t groupTime, std::int64_t maxDataCount,
        std::optional<QString> targetId);

    // Closes the device's handle when one is open; a later use opens it again.
    QCoro::Task<> closeDeviceDatabase(QString deviceId);

private:
    DatabaseWorker* m_worker;
};
