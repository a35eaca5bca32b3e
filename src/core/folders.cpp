/*
 * Works out where the application keeps its documents, databases and camera images. Each base
 * folder comes from the first non-empty source: the override, an environment variable, then Qt's
 * standard location; if all are empty, a FolderError is thrown. The path functions build on these
 * bases and pass device ids through checkPathComponent. Only the databases folder is created here.
 */
#include "core/folders.h"

#include "core/path_component.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

struct Overrides {
    QMutex mutex;
    QString documents;
    QString appSupport;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

QString fromEnvironment(const char* name)
{
    return qEnvironmentVariable(name);
}

QString joinNative(const QString& base, const QString& name)
{
    return QDir::toNativeSeparators(QDir(base).filePath(name));
}

} // namespace

void AppFolders::setOverrides(const QString& documents, const QString& appSupport)
{
    // Both strings change under one lock. An empty string removes that override, and the lookup
    // goes on to the environment.
    Overrides& o = overrides();
    QMutexLocker lock(&o.mutex);
    o.documents = documents;
    o.appSupport = appSupport;
}

QString AppFolders::documentsDir()
{
    {
        Overrides& o = overrides();
        QMutexLocker lock(&o.mutex);
        if (!o.documents.isEmpty()) {
            return o.documents;
        }
    }
    QString dir = fromEnvironment("WY_DOCUMENTS_DIR");
    // An unset variable and an empty one both read as empty, so either leads to Qt's location.
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (dir.isEmpty()) {
        throw FolderError("Unable to get application documents directory");
    }
    return dir;
}

QString AppFolders::appSupportDir()
{
    {
        Overrides& o = overrides();
        QMutexLocker lock(&o.mutex);
        if (!o.appSupport.isEmpty()) {
            return o.appSupport;
        }
    }
    QString dir = fromEnvironment("WY_APP_SUPPORT_DIR");
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    if (dir.isEmpty()) {
        throw FolderError("Unable to get application support directory");
    }
    return dir;
}

QString getSaveDirectory()
{
    return AppFolders::documentsDir();
}

QString getGlobalDatabasesPath()
{
    const QString path = joinNative(AppFolders::appSupportDir(), QStringLiteral("databases"));
    if (!QDir(path).exists() && !QDir().mkpath(path)) {
        throw FolderError("Unable to create the folder " + path.toStdString());
    }
    return path;
}

QString getDatabasePath(const QString& deviceId)
{
    // Asking for this path also creates the shared databases folder, but not the device's own
    // entry in it.
    return joinNative(getGlobalDatabasesPath(), checkPathComponent(deviceId));
}

QString getImagePath(const QString& deviceId)
{
    return AppFolders::documentsDir() + QStringLiteral("/cameraImage/") + checkPathComponent(deviceId);
}

QString getCameraImagePath(const QString& deviceId, int cameraId)
{
    // Device "d1" and camera 2 give "<documents>/cameraImage/d1/2", if checkPathComponent returns
    // the id unchanged.
    return getImagePath(deviceId) + QLatin1Char('/') + QString::number(cameraId);
}
