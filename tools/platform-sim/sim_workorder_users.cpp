// Users of the work-order role sets: a manager of each kind, an administrator whose role
// is written in capitals with blanks around it, and a user without roles. Every user
// also carries its id as "userId", as the platform's user record does: work orders name
// their creators, assignees and collaborators by it.
#include "platform_sim.h"
#include "sim_store.h"

namespace platformsim {

void PlatformSim::seedWorkorderUsers()
{
    struct Seed {
        const char* id;
        const char* email;
        const char* first;
        const char* last;
        std::vector<const char*> roles;
    };
    const Seed seeds[] = {
        {"6a000000-0000-4000-8000-000000000101", "region.admin@example.com", "Rita", "Region", {"qor-region-admin"}},
        {"6a000000-0000-4000-8000-000000000102", "dealer@example.com", "Dora", "Dealer",
            {"qor-dealer-admin", "qor-customer-admin"}},
        {"6a000000-0000-4000-8000-000000000103", "maintainer@example.com", "Max", "Maintainer",
            {"qor-region-maintainer"}},
        {"6a000000-0000-4000-8000-000000000104", "caps.admin@example.com", "Carl", "Caps", {"  QOR-Platform-Admin  "}},
        {"6a000000-0000-4000-8000-000000000105", "noroles@example.com", "Nina", "Nobody", {}},
    };
    Json& users = m_store.users();
    const Json tenant = users.empty() ? Json() : users.front().value("tenantId", Json());
    for (const Seed& seed : seeds) {
        if (m_store.findUser(QString::fromLatin1(seed.id))) {
            continue;
        }
        Json user = Json::object();
        user["id"] = {{"id", seed.id}, {"entityType", "USER"}};
        user["createdTime"] = 1735689600000;
        if (!tenant.is_null()) {
            user["tenantId"] = tenant;
        }
        user["email"] = seed.email;
        user["authority"] = "TENANT_ADMIN";
        user["firstName"] = seed.first;
        user["lastName"] = seed.last;
        user["roles"] = Json::array();
        for (const char* role : seed.roles) {
            user["roles"].push_back(role);
        }
        user["additionalInfo"] = Json::object();
        users.push_back(user);
    }
    for (Json& user : users) {
        if (!user.contains("userId")) {
            user["userId"] = user.value("id", Json::object()).value("id", std::string());
        }
    }
}

} // namespace platformsim
