#pragma once

#include "app/async/async_action.h"
#include "ui/account/logic/inbox_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace brenmor_client {
class UmsMessageService;
} // namespace brenmor_client

// The message center's platform calls without widgets: a page of the inbox, "Got it" on
// one message and "Clear Unread", each applied to the page's list. A call runs in the
// call scope current when it starts (the page's); once the controller is gone, a reply
// changes nothing.
class NotificationController : public QObject {
    Q_OBJECT
public:
    // `signedIn`: whether the platform login holds a session now.
    NotificationController(std::shared_ptr<brenmor_client::UmsMessageService> inbox, std::function<bool()> signedIn,
        QObject* parent = nullptr);

    InboxListModel& list() { return m_list; }
    const InboxListModel& list() const { return m_list; }

    // Reads the page of `request` into the list (signed out: an empty last page).
    QCoro::Task<> load(InboxListModel::Request request);
    // The ends of a mark and a clear the list has begun.
    QCoro::Task<> markRead(QString id);
    QCoro::Task<> clear();

signals:
    // The list changed.
    void changed();
    // The list wants this page read again (after a mark).
    void reloadWanted(InboxListModel::Request request);
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);

private:
    std::shared_ptr<brenmor_client::UmsMessageService> m_inbox;
    std::function<bool()> m_signedIn;
    InboxListModel m_list;
    AsyncAction m_load;
    AsyncAction m_mark;
    AsyncAction m_clear;
};
