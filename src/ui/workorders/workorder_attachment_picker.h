#pragma once

#include "ui/workorders/logic/workorder_attachment.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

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
