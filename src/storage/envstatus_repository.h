#pragma once

#include "core/json.h"
#include "storage/database_registry.h"
#include "storage/database_worker.h"
#include "storage/envstatus_row.h"
#include "storage/filter_method.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>

// The environment readings of a device in its "envstatus.db": one row per
// environment push message, read back for the history charts. The file stays
// open (shared by every instance) until closeDeviceDatabase; a later use opens
// it again. Holds no state of its own but the database worker it runs on (read
// before an operation's first wait, so a temporary serves).
class EnvstatusRepository {
public:
    static constexpr const char* kFileName = "envstatus.db";
    static constexpr int kVersion = 1;

    // `worker` must outlive the repository.
    explicit EnvstatusRepository(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // The device's file. Throws UnsafePathComponentError or FolderError.
    static DatabaseSpec spec(const QString& deviceId);

    // Stores the environment object (the member "DeviceEnvStatus" of a push
    // message's telemetry object) under its "ts", replacing a reading with the
    // same time. True when a row was written; never fails (a missing object, a
    // "ts" that is not an integer or a failed write is logged and gives false).
    QCoro::Task<bool> insertRecord(QString deviceId, Json telemetry);

    // The readings with startTime <= ts <= endTime, newest first, at most
    // maxDataCount rows: the readings themselves (filter none); one row per bucket
    // (ts - ts % groupTime) with the bucket's start as ts and each metric's
    // average, maximum or minimum over the bucket's numeric values; or the
    // earliest or latest reading of each bucket (ts / groupTime). A metric that is
    // missing or not a number is none, and never counts as 0. Never fails: an
    // error is logged ("查询环境状态数据失败：") and the rows read so far are
    // returned.
    QCoro::Task<QList<EnvstatusRow>> query(QString deviceId, std::int64_t startTime, std::int64_t endTime,
        FilterMethod filterMethod, std::int64_t groupTime, std::int64_t maxDataCount);

    QCoro::Task<> closeDeviceDatabase(QString deviceId);

private:
    DatabaseWorker* m_worker;
};
