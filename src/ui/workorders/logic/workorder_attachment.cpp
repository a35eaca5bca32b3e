#include "ui/workorders/logic/workorder_attachment.h"

#include "ui/workorders/logic/workorder_labels.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
