#pragma once

#include "core/app_language.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// The data center's rules: which folder it lists, what it lists and how, and deleting.

// One exported file.
struct DataFile {
    QString path;
    QString name;
    QDateTime modified;
    qint64 size = 0;

    bool operator==(const DataFile&) const = default;
};

class DataFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The save folder itself, or with a project id its sub-folder named by that id. The id
// comes from the platform: it must pass the path-component check (UnsafePathComponentError).
QString dataCenterFolder(const QString& saveDirectory, const std::optional<QString>& projectId);

// The folder's direct regular files whose names do not begin with "." (sub-folders and
// entries that cannot be examined are left out), newest first. The folder is created,
// with its parents, when it is missing. DataFolderError when it cannot be made or read.
std::vector<DataFile> listDataFiles(const QString& folder);

// "1023 B", "1.0 KB" (from 1,024), "1024.0 KB" (up to 1,048,575), "1.0 MB" (from 1,048,576).
QString formatFileSize(qint64 bytes);
// The language's numeric date with four-digit year, then 24-hour time: en "1/5/2025 14:03",
// zh "2025/1/5 14:03", zh_HK "5/1/2025 14:03", ru "05.01.2025 14:03".
QString formatFileDate(const QDateTime& time, AppLanguage language);

// Deletes the files; gives the paths that could not be deleted.
QStringList deleteDataFiles(const QStringList& paths);
