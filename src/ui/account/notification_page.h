#pragma once

#include "core/async/call_scope.h"
#include "ui/account/logic/inbox_model.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class KitButton;
class NotificationController;
class KitPagedList;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace brenmor_client {
class TbClientService;
} // namespace brenmor_client

// The message center: the user's platform inbox in the tabs "Unread" and "All", ten
// messages a page, "Got it" on a message and "Clear Unread" for all of them. Signed
// out it shows a sign-in hint; a change of the sign-in reloads or resets the list.
class NotificationPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationPage(brenmor_client::TbClientService& login, QWidget* parent = nullptr);
    ~NotificationPage() override;

    const InboxListModel& list() const;
    // The ids of the cards shown, in order.
    QStringList shownIds() const;
    // The text of the list's state line ("No unread messages", an error, ...), or empty.
    QString stateText() const;
    bool signInHintShown() const;

    void selectTab(NotificationTab tab);
    void markRead(const QString& id);
    void clearUnread();
    void retry();
    void refresh();

private:
    void onLoginChanged();
    void startLoad(InboxListModel::Request request);
    void render();
    QWidget* makeCard(const NotificationViewData& card);

    brenmor_client::TbClientService& m_login;
    NotificationController* m_controller;
    InboxListModel& m_list;
    bool m_refreshing = false; // a pull-to-refresh waits for the load it started
    KitButton* m_unreadTab;
    KitButton* m_allTab;
    KitButton* m_clear;
    QStackedLayout* m_stack;
    QLabel* m_signInHint;
    KitPagedList* m_paged;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QHash<QString, QPointer<QWidget>> m_cards;
    QStringList m_order;
    QWidget* m_state = nullptr;
    QString m_stateText;
    CallScope m_calls;
};
