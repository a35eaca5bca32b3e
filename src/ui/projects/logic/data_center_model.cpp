/*
 * Works out which folder the data center shows, lists and deletes its files, and formats sizes and
 * dates. A folder that cannot be used raises, an entry that cannot be used is skipped, and a file
 * that cannot be deleted is returned by path. The functions share no state, but listing and
 * deleting block on the disk, so the controller calls them from worker threads.
 */
#include "ui/projects/logic/data_center_model.h"

#include "core/path_component.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString dataCenterFolder(const QString& saveDirectory, const std::optional<QString>& projectId)
{
    if (!projectId) {
        return saveDirectory;
    }
    // Without the check, an id such as "../x" would name a folder outside the save folder.
    return QDir(saveDirectory).filePath(checkPathComponent(*projectId));
}

std::vector<DataFile> listDataFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        throw DataFolderError("Unable to create the folder " + folder.toStdString());
    }
    if (!QFileInfo(folder).isReadable()) {
        throw DataFolderError("Unable to read the folder " + folder.toStdString());
    }
    std::vector<DataFile> files;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // The filter asks for hidden entries, so names with a leading dot must be dropped here. A
        // link whose target is gone fails exists().
        if (entry.fileName().startsWith(QLatin1Char('.')) || !entry.isFile() || !entry.exists()) {
            continue;
        }
        const QDateTime modified = entry.lastModified();
        // Without a valid time the file could be neither sorted nor dated.
        if (!modified.isValid()) {
            continue;
        }
        files.push_back({entry.absoluteFilePath(), entry.fileName(), modified, entry.size()});
    }
    // Files with the same time keep the order of the directory listing.
    std::stable_sort(
        files.begin(), files.end(), [](const DataFile& a, const DataFile& b) { return a.modified > b.modified; });
    return files;
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    // For example, 1536 gives "1.5 KB" and 1572864 gives "1.5 MB".
    if (bytes > 1048575) {
        return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString formatFileDate(const QDateTime& time, AppLanguage language)
{
    const QString date
        = pickByLanguage(language, time.toString(QStringLiteral("yyyy/M/d")), time.toString(QStringLiteral("d/M/yyyy")),
            time.toString(QStringLiteral("dd.MM.yyyy")), time.toString(QStringLiteral("M/d/yyyy")));
    return date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
}

QStringList deleteDataFiles(const QStringList& paths)
{
    QStringList failed;
    for (const QString& path : paths) {
        // A failure does not stop the loop. A file that is already gone also counts as not
        // deleted.
        if (!QFile::remove(path)) {
            failed << path;
        }
    }
    return failed;
}
