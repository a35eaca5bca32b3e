#pragma once

#include "platform/workorder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

// A picked file ready to send with a work order or a comment: its name (no folder), the
// number of bytes read and the bytes in standard Base64. The Base64 text is made once,
// while the file is read; copies of a draft share it.
struct WorkorderAttachmentDraft {
    QString fileName;
    std::int64_t size = 0;
    QByteArray contentBase64;

    // Shares the Base64 text (no copy).
    brenmor_client::WorkorderAttachmentRequest toRequest() const;
};

// A chosen file that could not be read (or not held in memory); the text says why.
class WorkorderAttachmentReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a local file into a draft, encoding it in Base64 piece by piece straight into
// one buffer (the whole file is never held twice). Throws WorkorderAttachmentReadError.
// Blocking: pickWorkorderAttachment runs it off the UI thread.
WorkorderAttachmentDraft readWorkorderAttachmentFile(const QString& path);

// The open-file dialog for one file of any type: the chosen local path, or none when
// cancelled or when the file has no local path. Replaceable (tests, automation); the
// default is the kit's open-file dialog.
using WorkorderFileChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
WorkorderFileChooser& workorderFileChooser();

// Lets the user pick one attachment for `page`: an unsupported type ("This attachment
// type is not supported") and a file above 200 MiB ("Attachment cannot exceed 200MB")
// are warned about while the page is shown and give none; a cancelled dialog gives none
// silently. A file that cannot be read throws WorkorderAttachmentReadError (the caller
// shows it and keeps its previous attachment). The file is read off the UI thread.
QCoro::Task<std::optional<WorkorderAttachmentDraft>> pickWorkorderAttachment(QWidget* page);
