/*
 * Runs the inbox calls as coroutines and feeds their outcome to the list model, then signals the
 * view. The list decides beforehand what may start: load() takes a Request it handed out, and
 * markRead() and clear() follow a successful beginMarkRead() or beginClear(). After each wait a
 * QPointer tells whether the controller still exists before its members are used.
 */
#include "ui/account/logic/notification_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "platform/ums_message_service.h"

#include <QPointer>

NotificationController::NotificationController(
    std::shared_ptr<brenmor_client::UmsMessageService> inbox, std::function<bool()> signedIn, QObject* parent)
    : QObject(parent)
    , m_inbox(std::move(inbox))
    , m_signedIn(std::move(signedIn))
    , m_load(AsyncAction::platformText())
    , m_mark(AsyncAction::platformText())
    , m_clear(AsyncAction::platformText())
{
    // The list decides which of them may run together.
    m_load.allowOverlap();
    m_mark.allowOverlap();
    m_clear.allowOverlap();
}

QCoro::Task<> NotificationController::load(InboxListModel::Request request)
{
    QPointer<NotificationController> self(this);
    // An empty function counts as signed out, since calling it would throw.
    if (!m_signedIn || !m_signedIn()) {
        // Applying an empty last page, rather than just returning, ends the loading state and
        // stops next() from asking for more.
        m_list.applyPage(request, {}, false);
        emit changed();
        co_return;
    }
    // The lambda holds its own reference to the service, so the call does not depend on the
    // controller's member.
    std::shared_ptr<brenmor_client::UmsMessageService> inbox = m_inbox;
    QCoro::Task<bool> asking = m_load.run<brenmor_client::UmsInboxPage>(
        [inbox, request] { return inbox->getMyInbox(request.offset, request.unreadOnly); },
        [this, request](brenmor_client::UmsInboxPage page) {
            // The language is read when the reply arrives, not when the load starts.
            const AppL10n& t = AppL10n::current();
            QList<NotificationViewData> cards;
            for (const auto& item : page.items) {
                cards.append(NotificationViewData::fromInboxItem(item, t.messageNotification(), t.noDetails()));
            }
            m_list.applyPage(request, std::move(cards), page.hasMore);
        },
        [this, request](const QString& failure) {
            debugLog(QStringLiteral("NotificationPage._fetchPage failed, pageKey: %1, tab: %2, error: %3")
                         .arg(request.key)
                         .arg(request.unreadOnly ? QStringLiteral("未读") : QStringLiteral("全部"), failure));
            m_list.failPage(request, failure);
        });
    co_await std::move(asking);
    // The signal is sent after success, failure and a stale reply alike, so receivers should read
    // the list's state and not assume new cards.
    if (self) {
        emit changed();
    }
}

QCoro::Task<> NotificationController::markRead(QString id)
{
    QPointer<NotificationController> self(this);
    std::shared_ptr<brenmor_client::UmsMessageService> inbox = m_inbox;
    // Its answer is not examined.
    QCoro::Task<bool> marking = m_mark.run<bool>([inbox, id] { return inbox->markRead(id); }, {});
    const bool ok = co_await std::move(marking);
    if (!self) {
        co_return;
    }
    // The list is already marked as loading for this request. The receiver has to pass it to
    // load() as it is, because next() would return nothing.
    if (const auto reload = m_list.finishMarkRead(id, ok)) {
        emit reloadWanted(*reload);
    }
    if (!ok) {
        emit notice(AppL10n::current().failedToMarkRead(), true);
    }
    emit changed();
}

QCoro::Task<> NotificationController::clear()
{
    QPointer<NotificationController> self(this);
    std::shared_ptr<brenmor_client::UmsMessageService> inbox = m_inbox;
    // Its count is not examined.
    QCoro::Task<bool> clearing = m_clear.run<std::int64_t>([inbox] { return inbox->markAllRead(); }, {});
    const bool ok = co_await std::move(clearing);
    if (!self) {
        co_return;
    }
    // This runs after a failure too, since it also lowers the flag that makes beginClear() refuse.
    m_list.finishClear(ok);
    const AppL10n& t = AppL10n::current();
    emit notice(ok ? t.unreadCleared() : t.failedToClearUnread(), !ok);
    emit changed();
}
