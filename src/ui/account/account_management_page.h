#pragma once

#include "core/async/call_scope.h"
#include "platform/user.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class AccountManagementController;
class AppConfigBloc;
class KitButton;
class KitSwitch;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class KitTag;
namespace account {
class Card;
} // namespace account

namespace brenmor_client {
class TbClientService;
}

// The account page of a signed-in user: profile, basic information, the password
// change, log out, and for users of the department "vendor" the advanced and debug
// mode switches. It reloads the user when it opens.
class AccountManagementPage : public QWidget {
    Q_OBJECT
public:
    // `close` closes the page (after a log out, or by its back arrow).
    AccountManagementPage(brenmor_client::TbClientService& login, AppConfigBloc* bloc, std::function<void()> close,
        QWidget* parent = nullptr);

    bool loading() const;
    bool submitting() const;
    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* confirmField() const { return m_confirm; }
    KitButton* changeButton() const { return m_change; }
    KitButton* logoutButton() const { return m_logout; }
    QWidget* otherSettingsCard() const;
    KitSwitch* advancedSwitch() const { return m_advanced; }
    KitSwitch* debugSwitch() const { return m_debug; }
    QString shownName() const;
    QString shownEmail() const;
    QString shownUsername() const;

    void changePassword();
    void logOut();

signals:
    void loggedOut();

private:
    void render();

    brenmor_client::TbClientService& m_login;
    AppConfigBloc* m_bloc;
    std::function<void()> m_close;
    AccountManagementController* m_controller;

    QLabel* m_avatar;
    QLabel* m_name;
    QLabel* m_email;
    KitTag* m_syncing;
    KitButton* m_logout;
    QLabel* m_username;
    QLabel* m_organization;
    QWidget* m_roles;
    QLabel* m_noRoles;
    QLineEdit* m_current;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    KitButton* m_change;
    account::Card* m_other;
    KitSwitch* m_advanced;
    KitSwitch* m_debug;
    CallScope m_calls;
};
