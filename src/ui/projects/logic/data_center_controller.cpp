/*
 * Lists, shares, opens and deletes the files of the data center, keeping slow disk work off the
 * calling thread. loadFiles() asks for the save folder, has a worker list it and replaces m_folder
 * and m_files together. Both delete methods pass through confirmAndDelete(), which asks the user,
 * deletes on a worker and reports the paths left over; their handlers then adjust m_files and emit
 * the result. Work that runs on a worker gets copies and never touches the controller.
 */
#include "ui/projects/logic/data_center_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A listing made on a worker thread: the files, or why the folder could not be read.
struct Listing {
    // Stays empty when error is set.
    std::vector<DataFile> files;
    std::optional<QString> error;
};

// Runs on a worker thread. A failure to find the save folder arrives as text and is passed on
// without touching the disk; a std::exception from checking the project id or reading the folder
// becomes text in the same way.
Listing listOffThread(QString saveDirectoryError, QString saveDirectory, std::optional<QString> projectId)
{
    Listing listing;
    if (!saveDirectoryError.isEmpty()) {
        listing.error = saveDirectoryError;
        return listing;
    }
    try {
        listing.files = listDataFiles(dataCenterFolder(saveDirectory, projectId));
    } catch (const std::exception& e) {
        listing.error = QString::fromUtf8(e.what());
    }
    return listing;
}

QStringList deleteOffThread(QStringList paths)
{
    return deleteDataFiles(paths);
}

QCoro::Task<Listing> listing(QString saveDirectoryError, QString saveDirectory, std::optional<QString> projectId)
{
    // QtConcurrent::run copies the arguments for the worker, so the listing does not depend on
    // this coroutine's parameters.
    QCoro::Task<Listing> listing
        = finishedFuture(QtConcurrent::run(listOffThread, saveDirectoryError, saveDirectory, projectId));
    Listing result = co_await std::move(listing);
    co_return result;
}

// A file handed to the system: whether it went, a thrown failure logged and counted as not.
bool handOver(const std::function<bool(QString)>& action, const QString& path, const char* logPrefix)
{
    // An action that was left empty throws std::bad_function_call, which is caught here too and
    // counts as not handed over.
    try {
        return action(path);
    } catch (const std::exception& e) {
        debugLog(QString::fromLatin1(logPrefix) + QString::fromUtf8(e.what()));
    }
    return false;
}

// The failures here are local ones, so the exception's own text is used instead of the platform's
// error text.
AsyncAction::ErrorText plainText()
{
    return [](std::exception_ptr failure) { return exceptionText(std::move(failure)); };
}

} // namespace

DataCenterController::DataCenterController(
    DataCenterSystem system, std::optional<QString> projectId, ConfirmDelete confirmDelete, QObject* parent)
    : QObject(parent)
    , m_system(std::move(system))
    , m_projectId(std::move(projectId))
    , m_confirmDelete(std::move(confirmDelete))
    , m_load(plainText())
    , m_delete(plainText())
{
    // A refresh may start while a listing runs; the last one to end is shown.
    m_load.allowOverlap();
}

QCoro::Task<> DataCenterController::loadFiles()
{
    QString saveDirectory;
    QString saveDirectoryError;
    // Asked before the worker starts, so the callback runs on the caller's thread. Its failure is
    // carried along as text, so that it ends in filesLoaded(false) like a failed listing.
    try {
        saveDirectory = m_system.saveDirectory();
    } catch (const std::exception& e) {
        saveDirectoryError = QString::fromUtf8(e.what());
    }
    const std::optional<QString> projectId = m_projectId;
    QCoro::Task<bool> loading
        = m_load.run<Listing>([saveDirectoryError, saveDirectory,
                                  projectId] { return listing(saveDirectoryError, saveDirectory, projectId); },
            [this, saveDirectory](Listing result) {
                // A failed listing comes back as a value, not as an exception, so this handler
                // sees both outcomes.
                if (result.error) {
                    debugLog(QStringLiteral("加载数据中心文件失败: ") + *result.error);
                } else {
                    // The folder is set along with the files, so folder() stays the one that
                    // files() came from. The project id already passed its check on the worker
                    // when the listing succeeded.
                    m_folder = dataCenterFolder(saveDirectory, m_projectId);
                    m_files = std::move(result.files);
                }
                emit filesLoaded(!result.error);
            });
    co_await std::move(loading);
}

bool DataCenterController::shareFile(const QString& path) const
{
    return handOver(m_system.shareFile, path, "share file failed: ");
}

bool DataCenterController::openFile(const QString& path) const
{
    return handOver(m_system.openFile, path, "open file failed: ");
}

QCoro::Task<std::optional<QStringList>> DataCenterController::confirmAndDelete(
    QString title, QString text, QStringList paths, bool relistOnFailure)
{
    // The controller may be deleted while the user decides or the worker runs, so this pointer is
    // tested after those waits before a member is used again.
    QPointer<DataCenterController> self(this);
    QCoro::Task<bool> asking = m_confirmDelete(title, text);
    const bool confirmed = co_await std::move(asking);
    // No value also covers a controller that is gone. It differs from an empty list, which means
    // that every path was deleted.
    if (!self || !confirmed) {
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> deleting = finishedFuture(QtConcurrent::run(deleteOffThread, paths));
    QStringList failed = co_await std::move(deleting);
    // For example, with three paths of which one fails, the list read again holds that one file,
    // plus any that appeared since. filesLoaded() is therefore emitted before the delete's own
    // signal.
    if (self && !failed.isEmpty() && relistOnFailure) {
        // Some are gone, some are not: show what is left before the delete counts as done.
        QCoro::Task<> relisting = loadFiles();
        co_await std::move(relisting);
    }
    co_return failed;
}

QCoro::Task<> DataCenterController::deleteFile(QString path)
{
    // The question is asked inside the action, so busy() already holds while the user decides, and
    // a second call ends here without asking.
    if (m_delete.busy()) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    const QString title = t.deleteFileTitle();
    const QString text = t.deleteFileText(QFileInfo(path).fileName());
    QCoro::Task<bool> deleting = m_delete.run<std::optional<QStringList>>(
        [this, title, text, path] { return confirmAndDelete(title, text, QStringList {path}, false); },
        [this, path](std::optional<QStringList> failed) {
            // The user declined: the list stays and no signal is emitted.
            if (!failed) {
                return;
            }
            if (failed->isEmpty()) {
                // The file is known to be gone, so its row is dropped without listing the folder
                // again. After a failure the row stays.
                std::erase_if(m_files, [&path](const DataFile& f) { return f.path == path; });
            }
            emit fileDeleted(failed->isEmpty());
        });
    co_await std::move(deleting);
}

QCoro::Task<> DataCenterController::deleteAllFiles()
{
    if (m_delete.busy() || m_files.empty()) {
        co_return;
    }
    // A snapshot of the listed paths: a refresh that ends while the user decides may change
    // m_files, but neither the count in the question nor the set of files deleted.
    QStringList paths;
    for (const DataFile& f : m_files) {
        paths << f.path;
    }
    const AppL10n& t = AppL10n::current();
    const QString title = t.deleteAllFilesTitle();
    const QString text = t.deleteAllFilesText(static_cast<int>(paths.size()));
    QCoro::Task<bool> deleting = m_delete.run<std::optional<QStringList>>(
        [this, title, text, paths] { return confirmAndDelete(title, text, paths, true); },
        [this, paths](std::optional<QStringList> failed) {
            if (!failed) {
                return;
            }
            if (failed->isEmpty()) {
                // Removes the deleted paths instead of clearing the list, because a refresh may
                // have added files in the meantime that were not part of this delete.
                std::erase_if(m_files, [&paths](const DataFile& f) { return paths.contains(f.path); });
            }
            emit allFilesDeleted(failed->isEmpty());
        });
    co_await std::move(deleting);
}
