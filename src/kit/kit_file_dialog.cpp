#include "kit/kit_file_dialog.h"

#include "core/async/once_signal.h"

#include <QFileDialog>
#include <QPointer>
#include <QUrl>

#include <memory>

QCoro::Task<std::optional<QString>> kitChooseOpenFile(QWidget* parent, KitOpenFileRequest request)
{
    // Not deleted on close: a dialog that deletes itself as it closes may be gone before
    // a waiting coroutine resumes, and its choice with it.
    auto* dialog = new QFileDialog(parent, request.title, request.folder, request.nameFilter);
    dialog->setObjectName(QStringLiteral("kitOpenFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QPointer<QFileDialog> guard(dialog);

    // The choice is read while the dialog finishes, before anything else can run. The
    // watch outlives the dialog, so the wait also ends when the dialog goes with its parent.
    auto chosen = std::make_shared<std::optional<QString>>();
    std::unique_ptr<OnceSignal, LaterDeleter> watch(new OnceSignal);
    OnceSignal* w = watch.get();
    QObject::connect(dialog, &QDialog::finished, w, [w, dialog, chosen](int result) {
        if (result == QDialog::Accepted) {
            const QList<QUrl> urls = dialog->selectedUrls();
            if (!urls.isEmpty() && urls.first().isLocalFile() && !urls.first().toLocalFile().isEmpty()) {
                *chosen = urls.first().toLocalFile();
            }
        }
        w->fire(result);
    });
    QObject::connect(dialog, &QObject::destroyed, w, [w] { w->fire(QDialog::Rejected); });
    dialog->open();
    QCoro::Task<int> waiting = w->wait();
    co_await std::move(waiting);
    if (guard) {
        guard->deleteLater();
    }
    co_return *chosen;
}
