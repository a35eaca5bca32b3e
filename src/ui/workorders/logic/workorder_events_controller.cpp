/*
 * Runs the flows behind a work order's events: picking an attachment, sending a comment with it,
 * and downloading an event's attachment to disk. Each flow is a coroutine that hands its work to
 * its own AsyncAction, with one callback for the result and one for a failure text, and reports
 * through signals. The chosen attachment links two of them: pickAttachment() sets it, and send()
 * copies it into the request and clears it on success. Downloads work on copies of the client
 * pointer and the callbacks.
 */
#include "ui/workorders/logic/workorder_events_controller.h"

#include "core/log.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_detail_rules.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <memory>
#include <stdexcept>

using namespace brenmor_client;

namespace {

const QString kAttachmentFolder = QStringLiteral("workorder_attachments");

// A downloaded attachment: where it was saved and whether it was opened.
struct SavedAttachment {
    QString path;
    bool opened = false;
};

// Parameters are taken by value because the coroutine keeps them in its frame across the co_await,
// when the caller's objects may be gone. A step that cannot go on throws, so a returned
// SavedAttachment means the file is on disk.
QCoro::Task<SavedAttachment> downloadInto(
    ThingsboardClient* client, WorkorderEventsAsk ask, QString workorderId, WorkorderEvent event)
{
    if (!client || !ask.saveDirectory) {
        throw std::runtime_error("not available");
    }
    QCoro::Task<WorkorderAttachmentFile> downloading
        = client->getWorkorderService().downloadAttachment(workorderId, event.id);
    const WorkorderAttachmentFile file = co_await std::move(downloading);

    const QString folder = QDir(ask.saveDirectory()).filePath(kAttachmentFolder);
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("cannot create " + folder.toStdString());
    }
    const qint64 now = ask.nowMs ? ask.nowMs() : QDateTime::currentMSecsSinceEpoch();
    const QString name = workorderAttachmentSaveName(
        event.attachment ? std::optional<QString>(event.attachment->fileName) : std::nullopt, file.fileName, event.id,
        now);
    const QString path = QDir(folder).filePath(name);
    // QSaveFile writes to a temporary file and puts it at `path` only on commit(). The tests run
    // left to right, so a failed open or a short write skips commit() and leaves a file already
    // there as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + out.errorString().toStdString());
    }
    // Only a file of an accepted type is handed to the default application; any other
    // (a program, a script, a shortcut) is shown in its folder and never started.
    const bool opens = opensWorkorderAttachment(name);
    if (opens) {
        // A missing or failing openFile ends in an exception although the file is already saved
        // and stays in the folder.
        if (!ask.openFile || !ask.openFile(path)) {
            throw std::runtime_error("cannot open " + path.toStdString());
        }
    } else if (ask.revealFile) {
        ask.revealFile(path);
    }
    co_return SavedAttachment {path, opens};
}

} // namespace

WorkorderEventsController::WorkorderEventsController(ThingsboardClient* client, WorkorderEventsAsk ask, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_ask(std::move(ask))
    , m_pick(AsyncAction::platformText())
    , m_send(AsyncAction::platformText())
    , m_download(AsyncAction::platformText())
{
    // m_send is left without this: send() returns at once while it is busy.
    m_pick.allowOverlap();
    m_download.allowOverlap();
    connect(&m_send, &AsyncAction::changed, this, &WorkorderEventsController::changed);
}

void WorkorderEventsController::clearAttachment()
{
    m_attachment.reset();
    emit changed();
}

QCoro::Task<> WorkorderEventsController::pickAttachment()
{
    if (!m_ask.pickAttachment) {
        co_return;
    }
    auto pick = m_ask.pickAttachment;
    QCoro::Task<bool> picking = m_pick.run<std::optional<WorkorderAttachmentRequest>>([pick] { return pick(); },
        [this](std::optional<WorkorderAttachmentRequest> picked) {
            // A pick that chose nothing arrives as an empty optional; the earlier choice stays and
            // changed() is not emitted here.
            if (picked) {
                m_attachment = std::move(picked);
                emit changed();
            }
        },
        [this](const QString& failure) {
            debugLog(QStringLiteral("Reading a work-order attachment failed: ") + failure);
            emit pickFailed(failure);
        });
    co_await std::move(picking);
}

QCoro::Task<> WorkorderEventsController::send(QString workorderId, QString comment)
{
    // The controller may be destroyed while the send is awaited, so the code after the co_await
    // asks this guard before it emits.
    QPointer<WorkorderEventsController> self(this);
    if (m_send.busy()) {
        co_return;
    }
    // m_attachment keeps its value until the success callback, so a failed send leaves it for
    // another try.
    std::optional<WorkorderCommentRequest> request = workorderCommentRequest(comment, m_attachment);
    if (!request) {
        emit commentMissing();
        co_return;
    }
    // The attachment's text is held once, by the chosen attachment: the request goes
    // once the call has taken it.
    auto held = std::make_shared<std::optional<WorkorderCommentRequest>>(std::move(request));
    ThingsboardClient* client = m_client;
    QCoro::Task<bool> sending = m_send.run<Workorder>(
        [client, workorderId, held] {
            if (!client) {
                throw std::runtime_error("not signed in");
            }
            // Moves the request out and then empties the optional, so this lambda must run once
            // per send: a second run would dereference an empty optional.
            QCoro::Task<Workorder> call = client->getWorkorderService().addComment(workorderId, std::move(**held));
            held->reset();
            return call;
        },
        [this](const Workorder&) { m_attachment.reset(); },
        [](const QString& failure) { debugLog(QStringLiteral("工单操作失败: ") + failure + QLatin1Char('\n')); });
    const bool ok = co_await std::move(sending);
    if (self) {
        emit sent(ok);
    }
}

QCoro::Task<> WorkorderEventsController::downloadAttachment(QString workorderId, WorkorderEvent event)
{
    ThingsboardClient* client = m_client;
    WorkorderEventsAsk ask = m_ask;
    QCoro::Task<bool> downloading = m_download.run<SavedAttachment>(
        [client, ask, workorderId, event] { return downloadInto(client, ask, workorderId, event); },
        [this](SavedAttachment saved) { emit attachmentSaved(saved.path, saved.opened); },
        [this](const QString& failure) {
            debugLog(QStringLiteral("下载工单附件失败: ") + failure + QLatin1Char('\n'));
            emit downloadFailed();
        });
    co_await std::move(downloading);
}
