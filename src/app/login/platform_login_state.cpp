/*
 * Passes the shell's login questions on to the platform service and relays the service's signals
 * as its own. It stores no user data, so each read reflects the service at that moment. The
 * service is held by reference and must outlive this object.
 */
#include "app/login/platform_login_state.h"

#include "platform/tb_client_service.h"

using brenmor_client::TbClientService;

PlatformLoginState::PlatformLoginState(TbClientService& service, QObject* parent)
    : LoginState(parent)
    , m_service(service)
{
    connect(&service, &TbClientService::authenticatedChanged, this, &LoginState::authenticatedChanged);
    connect(&service, &TbClientService::currentUserChanged, this, [this] { emit currentUserChanged(); });
    // Goes through announceSessionEnded rather than straight to the signal, so the ending is also
    // remembered for a view created later.
    connect(&service, &TbClientService::sessionEnded, this, &LoginState::announceSessionEnded);
}

bool PlatformLoginState::authenticated() const
{
    return m_service.authenticated();
}

QString PlatformLoginState::currentUserName() const
{
    // The display name comes first, then the user's email, and an empty string when there is no
    // user.
    if (auto name = m_service.getDisplayName(false)) {
        return *name;
    }
    return m_service.currentUser() ? m_service.currentUser()->email : QString();
}

QStringList PlatformLoginState::currentUserRoles() const
{
    const auto& user = m_service.currentUser();
    // A missing user and a user without roles both give an empty list.
    return user && user->roles ? *user->roles : QStringList();
}

QCoro::Task<void> PlatformLoginState::initialize()
{
    co_await m_service.initialize();
}
