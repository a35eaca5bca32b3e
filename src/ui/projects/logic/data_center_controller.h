#pragma once

#include "app/async/async_action.h"
#include "ui/projects/logic/data_center_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the data center reaches of the system: the save folder (or why there is none, as
// a thrown failure), and handing a file over to be shared or opened (whether it went).
struct DataCenterSystem {
    std::function<QString()> saveDirectory;
    std::function<bool(QString path)> shareFile;
    std::function<bool(QString path)> openFile;
};

// The data center's flows without widgets: listing the save folder (or a project's
// sub-folder) off the UI thread, and deleting one file or every listed one after the
// user confirmed. A flow runs in the call scope current when it starts (the page's);
// once the controller is gone a reply changes nothing.
class DataCenterController : public QObject {
    Q_OBJECT
public:
    // `confirmDelete` asks the user with this title and text.
    using ConfirmDelete = std::function<QCoro::Task<bool>(QString title, QString text)>;
    DataCenterController(DataCenterSystem system, std::optional<QString> projectId, ConfirmDelete confirmDelete,
        QObject* parent = nullptr);

    const std::vector<DataFile>& files() const { return m_files; }
    const QString& folder() const { return m_folder; }
    // A delete is being confirmed or runs.
    bool deleting() const { return m_delete.busy(); }

    QCoro::Task<> loadFiles();
    // Whether the file went to the system; a thrown failure is logged and counts as not.
    bool shareFile(const QString& path) const;
    bool openFile(const QString& path) const;
    // Nothing while a delete is being confirmed or runs.
    QCoro::Task<> deleteFile(QString path);
    // Nothing while a delete runs or when nothing is listed.
    QCoro::Task<> deleteAllFiles();

signals:
    // A listing ended; on failure the earlier files stay.
    void filesLoaded(bool ok);
    // A confirmed delete of one file, or of every listed file, ended; after a partial
    // failure of the latter the folder was listed again first.
    void fileDeleted(bool ok);
    void allFilesDeleted(bool ok);

private:
    // Asks and deletes; none when the user declined, otherwise the paths not deleted
    // (after listing the folder again when some were left and `relistOnFailure`).
    QCoro::Task<std::optional<QStringList>> confirmAndDelete(
        QString title, QString text, QStringList paths, bool relistOnFailure);

    DataCenterSystem m_system;
    std::optional<QString> m_projectId;
    ConfirmDelete m_confirmDelete;
    QString m_folder;
    std::vector<DataFile> m_files;
    AsyncAction m_load;
    AsyncAction m_delete;
};
