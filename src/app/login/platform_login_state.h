#pragma once

#include "app/login/login_state.h"

namespace brenmor_client {
class TbClientService;
}

// The shell's view of the platform login service: its sign-in flag, user and restore.
class PlatformLoginState : public LoginState {
    Q_OBJECT
public:
    explicit PlatformLoginState(brenmor_client::TbClientService& service, QObject* parent = nullptr);

    bool authenticated() const override;
    QString currentUserName() const override;
    QStringList currentUserRoles() const override;
    QCoro::Task<void> initialize() override;

private:
    brenmor_client::TbClientService& m_service;
};
