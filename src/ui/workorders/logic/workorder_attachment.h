#pragma once

#include "platform/workorder.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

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
