#pragma once

#include "app/async/async_action.h"
#include "platform/workorder.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brenmor_client {
class ThingsboardClient;
}

// What the events section's flows take from the page: the attachment picker, and where
// downloaded attachments go and how they are opened.
struct WorkorderEventsAsk {
    // The attachment picker (shows its own warnings; none when cancelled or refused).
    std::function<QCoro::Task<std::optional<brenmor_client::WorkorderAttachmentRequest>>()> pickAttachment;
    // The save folder, opening a file with the default application, showing a file
    // selected in its folder, and the time files without a name are named by (ms).
    std::function<QString()> saveDirectory;
    std::function<bool(QString path)> openFile;
    std::function<void(QString path)> revealFile;
    std::function<qint64()> nowMs;
};

// The events section's flows without widgets: choosing the attachment of the next
// comment, sending a comment with it, and downloading an event's attachment into
// "workorder_attachments" of the save folder (opened with the default application only
// when of an accepted type, else shown in its folder). A flow runs in the call scope
// current when it starts (the page's); once the controller is gone a flow touches
// nothing of it.
class WorkorderEventsController : public QObject {
    Q_OBJECT
public:
    WorkorderEventsController(
        brenmor_client::ThingsboardClient* client, WorkorderEventsAsk ask, QObject* parent = nullptr);

    const std::optional<brenmor_client::WorkorderAttachmentRequest>& attachment() const { return m_attachment; }
    void clearAttachment();
    bool submitting() const { return m_send.busy(); }

    // Asks for an attachment; a file that cannot be read keeps the earlier choice.
    QCoro::Task<> pickAttachment();
    // Sends `comment` and the chosen attachment to the work order (nothing while a send
    // runs); once it went the attachment is cleared.
    QCoro::Task<> send(QString workorderId, QString comment);
    QCoro::Task<> downloadAttachment(QString workorderId, brenmor_client::WorkorderEvent event);

signals:
    // attachment() or submitting() changed.
    void changed();
    // Reading the picked file failed with this text.
    void pickFailed(const QString& text);
    // send() found neither a comment nor an attachment.
    void commentMissing();
    // A send ended (`ok` when the comment went).
    void sent(bool ok);
    // A download was saved at `path` and handed to the default application when
    // `opened`; or it failed.
    void attachmentSaved(QString path, bool opened);
    void downloadFailed();

private:
    brenmor_client::ThingsboardClient* m_client;
    WorkorderEventsAsk m_ask;
    std::optional<brenmor_client::WorkorderAttachmentRequest> m_attachment;
    AsyncAction m_pick;
    AsyncAction m_send;
    AsyncAction m_download;
};
