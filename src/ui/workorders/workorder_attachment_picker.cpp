/*
 * Asks for one file, checks its name and size, reads it on a pool thread and gives back the draft.
 * The coroutine suspends twice, for the dialog and for the read, and the page may be destroyed
 * during either, so a QPointer is tested after both. A refused file is reported by a toast and
 * gives none; a failed read is thrown to the caller.
 */
#include "ui/workorders/workorder_attachment_picker.h"

#include "app/l10n/app_l10n.h"
#include "core/async/waits.h"
#include "kit/kit_file_dialog.h"
#include "kit/kit_toast.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <new>

// Returns a reference to one static function object, so assigning to the result replaces the
// dialog for later picks.
WorkorderFileChooser& workorderFileChooser()
{
    static WorkorderFileChooser chooser = [](QWidget* parent) { return kitChooseOpenFile(parent, {}); };
    return chooser;
}

namespace {

struct ReadResult {
    std::optional<WorkorderAttachmentDraft> draft;
    QString error;
};

// Runs on the pool thread. A standard exception, std::bad_alloc included, becomes text here and is
// thrown as WorkorderAttachmentReadError once the coroutine resumes.
ReadResult readInBackground(const QString& path)
{
    ReadResult result;
    try {
        result.draft = readWorkorderAttachmentFile(path);
    } catch (const std::exception& e) {
        result.error = QString::fromStdString(e.what());
    }
    return result;
}

void warn(const QPointer<QWidget>& page, const QString& text)
{
    if (page && page->isVisible()) {
        KitToast::show(page, text, KitToast::Kind::info);
    }
}

} // namespace

QCoro::Task<std::optional<WorkorderAttachmentDraft>> pickWorkorderAttachment(QWidget* page)
{
    QPointer<QWidget> guard(page);
    QCoro::Task<std::optional<QString>> choosing = workorderFileChooser()(page);
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen || chosen->isEmpty() || !guard) {
        co_return std::nullopt;
    }
    const QString path = *chosen;
    const QFileInfo info(path);
    const AppL10n& t = AppL10n::current();
    // Checked before the read, so a file already too large is refused without being loaded.
    switch (checkWorkorderAttachment(info.fileName(), info.size())) {
    case AttachmentCheck::unsupportedType:
        warn(guard, t.attachmentTypeNotSupported());
        co_return std::nullopt;
    case AttachmentCheck::tooLarge:
        warn(guard, t.attachmentTooLarge());
        co_return std::nullopt;
    case AttachmentCheck::accepted:
        break;
    }
    QCoro::Task<ReadResult> reading = finishedFuture(QtConcurrent::run(readInBackground, path));
    ReadResult result = co_await std::move(reading);
    if (!guard) {
        co_return std::nullopt;
    }
    if (!result.draft) {
        throw WorkorderAttachmentReadError(result.error.toStdString());
    }
    if (result.draft->size > kWorkorderAttachmentMaxBytes) {
        // The file grew after it was chosen.
        warn(guard, t.attachmentTooLarge());
        co_return std::nullopt;
    }
    co_return std::move(result.draft);
}
