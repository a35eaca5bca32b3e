#pragma once

#include "platform/user.h"

#include <QCoroTask>

namespace brenmor_client {

class ThingsboardClient;

class UserService {
public:
    explicit UserService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // GET "/api/auth/user"; the reply must hold the user.
    QCoro::Task<User> getUser();

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
