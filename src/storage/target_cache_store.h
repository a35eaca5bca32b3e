#pragma once

#include "model/target.h"
#include "storage/database_registry.h"
#include "storage/database_worker.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The copy of a device's target list in the device's "target.db" (table `target`),
// kept so that the device page shows the targets before the device answers. The
// target store that talks to the device writes it after each device call.
//
// The file is opened on first use and stays open; every operation is keyed by the
// device id (which must be able to name the device's folder). Holds no state but the
// database worker it runs on (read before an operation's first wait, so a temporary
// serves).
//
// The reading keeps each target's ROI exactly as stored; a stored ROI that cannot
// be read gives the default square at the current device picture size. A cached
// target has no reference point and no height difference.
class TargetCacheStore {
public:
    static constexpr const char* kFileName = "target.db";
    static constexpr int kVersion = 5;

    // `worker` must outlive the store.
    explicit TargetCacheStore(DatabaseWorker& worker)
        : m_worker(&worker)
    {
    }

    // The device's file. Throws UnsafePathComponentError or FolderError.
    static DatabaseSpec spec(const QString& deviceId);

    // The cached targets in stored order, or none when the cache cannot be read
    // (logged "无法找到缓存数据:" with the error).
    QCoro::Task<std::optional<QList<Target>>> getTargetsCache(QString deviceId);

    // Replaces the whole cache in one transaction: every row deleted, one row
    // inserted per target. On any failure (two targets with one id, ...) the
    // transaction is rolled back, the previous cache stays, the failure is logged
    // and the result is false.
    QCoro::Task<bool> replaceTargets(QString deviceId, QList<Target> targets);

    // Writes the target's row, replacing a row with the same id. False (logged) on
    // failure.
    QCoro::Task<bool> saveTarget(QString deviceId, Target target);

    // Rewrites every column but the id of the row with the target's id; nothing when
    // no row has that id. False (logged) on failure.
    QCoro::Task<bool> updateTarget(QString deviceId, Target target);

    // Deletes the rows with those ids. False (logged) on failure.
    QCoro::Task<bool> deleteTargets(QString deviceId, QStringList targetIds);

private:
    DatabaseWorker* m_worker;
};
