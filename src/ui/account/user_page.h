#pragma once

#include "app/pages/page_context.h"
#include "core/async/call_scope.h"
#include "ui/account/logic/account_rules.h"
#include "ui/account/me_menu.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace brenmor_client {
class UmsMessageService;
} // namespace brenmor_client

// What the "Other" tab works with: the page context, and the pages it opens, made by the
// functions so that the sign-in page's browser exists only while that page is open.
struct UserPageDeps {
    // The login service, the settings and the router.
    PageContextPtr context;
    // The sign-in page; `onSignedIn` runs when it closes after a completed sign-in.
    std::function<QWidget*(std::function<void()> onSignedIn)> makeLoginPage;
    std::function<QWidget*()> makeAccountPage;
    std::function<QWidget*()> makeNotificationPage;
};

// The "Other" tab ("/account"): a header with who is signed in and the unread count
// (a tap signs in or opens the account page), and the menu of the other pages. Opening
// it while signed out tries the stored sign-in again.
class UserPage : public QWidget {
    Q_OBJECT
public:
    explicit UserPage(UserPageDeps deps, QWidget* parent = nullptr);
    ~UserPage() override;

    QString shownName() const;
    bool unreadShown() const;
    QString unreadText() const;
    QList<MeMenuEntry> menuEntries() const { return m_entries; }
    // The header's tap: the account page when signed in, else the sign-in flow.
    void tapHeader();
    void openMessages();
    void openEntry(MeMenuEntry entry);

private:
    void rebuildHeader();
    void rebuildMenu();
    void updateName();
    void refreshUnread();
    void onSignedIn();

    UserPageDeps m_deps;
    std::shared_ptr<brenmor_client::UmsMessageService> m_inbox;
    QLabel* m_name;
    QToolButton* m_unread;
    QWidget* m_menu;
    QVBoxLayout* m_menuColumn;
    QList<MeMenuEntry> m_entries;
    QList<QPointer<QWidget>> m_rows; // the menu's rows (not the language row)
    std::shared_ptr<quint64> m_unreadGeneration = std::make_shared<quint64>(0);
    CallScope m_calls;
};
