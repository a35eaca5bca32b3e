/*
 * Runs the account page's calls to the platform and reports their results through signals. Each
 * operation hands its call and its callbacks to an AsyncAction of its own and awaits the outcome;
 * the callbacks update the state and emit the signals. The state is changed before changed() is
 * emitted, so a listener can read it back at once.
 */
#include "ui/account/logic/account_management_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"

#include <QPointer>

AccountManagementController::AccountManagementController(brenmor_client::TbClientService& login, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_load(AsyncAction::platformText())
    , m_password(AsyncAction::platformText())
    , m_logout(AsyncAction::platformText())
{
    m_logout.allowOverlap();
}

QCoro::Task<> AccountManagementController::loadCurrentUser()
{
    // Without a sign-in no call is made and no notice sent; the loading state still ends, and
    // m_user keeps its value.
    if (!m_login.authenticated()) {
        debugLog(QStringLiteral("_loadCurrentUser：未登录，无法获取用户信息"));
        m_loading = false;
        emit changed();
        co_return;
    }
    debugLog(QStringLiteral("_loadCurrentUser：正在加载用户信息"));
    // Captured in place of this, so that the call itself does not reach into the controller.
    brenmor_client::TbClientService* login = &m_login;
    // A failed reload answers none; a call that throws leaves the page loading.
    QCoro::Task<bool> loading
        = m_load.run<std::optional<brenmor_client::User>>([login] { return login->syncCurrentUser(true); },
            [this](std::optional<brenmor_client::User> user) {
                debugLog(QStringLiteral("_loadCurrentUser：加载结束"));
                m_user = std::move(user);
                m_loading = false;
                emit changed();
                if (!m_user) {
                    emit notice(AppL10n::current().failedToLoadUserInfo(), true);
                }
            });
    co_await std::move(loading);
}

QCoro::Task<> AccountManagementController::changePassword(QString current, QString next)
{
    QPointer<AccountManagementController> self(this);
    m_submitting = true;
    emit changed();
    brenmor_client::TbClientService* login = &m_login;
    QCoro::Task<bool> change
        = m_password.run([login, current, next] { return login->client().changePassword(current, next); },
            [this] {
                emit passwordChanged();
                emit notice(AppL10n::current().passwordChanged(), false);
            },
            [this](const QString& failure) {
                debugLog(QStringLiteral("修改密码失败: ") + failure);
                emit notice(AppL10n::current().changePasswordFailed(failure), true);
            });
    co_await std::move(change);
    // The controller may have been deleted during the wait, so its members are off limits until
    // this check. The other two operations touch nothing after their wait and need none.
    if (!self) {
        co_return;
    }
    // Cleared whatever the outcome, so that a failed change can be tried again.
    m_submitting = false;
    emit changed();
}

QCoro::Task<> AccountManagementController::logout()
{
    brenmor_client::TbClientService* login = &m_login;
    QCoro::Task<bool> out = m_logout.run([login] { return login->logout(); }, [this] { emit loggedOut(); },
        [this](const QString& failure) {
            debugLog(QStringLiteral("登出失败: ") + failure);
            emit notice(AppL10n::current().logOutFailed(failure), true);
        });
    co_await std::move(out);
}
