/*
 * Fetches the signed-in user over HTTP with the default options, requires a JSON body and parses
 * it strictly into a User.
 */
#include "platform/user_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<User> UserService::getUser()
{
    const HttpResponse response
        = co_await m_client.get(QStringLiteral("/api/auth/user"), defaultHttpOptionsFromConfig(std::nullopt));
    co_return User::fromJson(requireJsonBody(response, "User"));
}

} // namespace brenmor_client
