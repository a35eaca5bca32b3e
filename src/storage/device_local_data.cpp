#include "storage/device_local_data.h"

#include "core/folders.h"
#include "core/log.h"
#include "storage/database_worker.h"

#include <QDir>

QCoro::Task<> DeviceLocalData::deleteDatabases(QString deviceId) const
{
    return m_worker->run([deviceId](DatabaseRegistry& registry) {
        const QString folder = getDatabasePath(deviceId);
        // Removing files that are still open would fail on some systems and leave
        // handles writing into deleted files on others.
        const int closed = registry.closeInside(folder);
        QDir dir(folder);
        if (dir.exists() && !dir.removeRecursively()) {
            throw DatabaseError("Cannot remove " + QDir::toNativeSeparators(folder).toStdString());
        }
        debugLog(
            QStringLiteral("Local databases of %1 deleted (%2 open file(s) closed first)").arg(deviceId).arg(closed));
    });
}
