#pragma once

#include "app/async/async_action.h"
#include "platform/user.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace brenmor_client {
class TbClientService;
} // namespace brenmor_client

// The account page's platform calls without widgets: the reload of the signed-in user,
// the password change and the log out. A call runs in the call scope current when it
// starts (the page's); once the controller is gone, a reply changes nothing.
class AccountManagementController : public QObject {
    Q_OBJECT
public:
    explicit AccountManagementController(brenmor_client::TbClientService& login, QObject* parent = nullptr);

    // True until the first reload has ended.
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    // The reloaded user; none before, or when the reload found none.
    const std::optional<brenmor_client::User>& user() const { return m_user; }

    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> changePassword(QString current, QString next);
    QCoro::Task<> logout();

signals:
    // loading(), submitting() or the user changed.
    void changed();
    // The platform took the new password.
    void passwordChanged();
    void loggedOut();
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);

private:
    brenmor_client::TbClientService& m_login;
    std::optional<brenmor_client::User> m_user;
    bool m_loading = true;
    bool m_submitting = false;
    AsyncAction m_load;
    AsyncAction m_password;
    AsyncAction m_logout;
};
