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

brenmor_client::WorkorderAttachmentRequest WorkorderAttachmentDraft::toRequest() const
{
    return brenmor_client::WorkorderAttachmentRequest {fileName, contentBase64};
}

WorkorderAttachmentDraft readWorkorderAttachmentFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw WorkorderAttachmentReadError(file.errorString().toStdString());
    }
    WorkorderAttachmentDraft draft;
    draft.fileName = QFileInfo(path).fileName();
    // A multiple of 3, so that the pieces' Base64 texts join into the whole file's.
    constexpr qint64 kPiece = 3 * 1024 * 1024;
    // Reads one byte beyond the limit at most: enough to tell a file that grew too large.
    const qint64 limit = kWorkorderAttachmentMaxBytes + 1;
    try {
        const qint64 expected = std::min(file.size(), limit);
        draft.contentBase64.reserve((expected + 2) / 3 * 4);
        QByteArray piece(kPiece, Qt::Uninitialized);
        while (draft.size < limit) {
            // Fill the piece whole (a short read is not the end), so that only the last
            // piece may need padding.
            qint64 filled = 0;
            const qint64 want = std::min(kPiece, limit - draft.size);
            while (filled < want) {
                const qint64 n = file.read(piece.data() + filled, want - filled);
                if (n < 0) {
                    throw WorkorderAttachmentReadError(file.errorString().toStdString());
                }
                if (n == 0) {
                    break;
                }
                filled += n;
            }
            if (filled == 0) {
                break;
            }
            draft.contentBase64.append(QByteArray::fromRawData(piece.constData(), filled).toBase64());
            draft.size += filled;
            if (filled < want) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        throw WorkorderAttachmentReadError("not enough memory to hold the file");
    }
    return draft;
}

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
