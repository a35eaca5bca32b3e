/*
 * Declares the user record and its department and role parts as value types that compare member by
 * member and convert to and from JSON. An optional member keeps an absent value apart from an
 * empty one; email and authority are plain members with a default instead.
 */
#pragma once

#include "core/json.h"
#include "platform/auth_user.h"
#include "platform/base_data.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace brenmor_client {

// The member order matters, because fromJson fills the struct by position.
struct UserDepartment {
    std::optional<QString> deptId;
    std::optional<QString> deptName;

    bool operator==(const UserDepartment&) const = default;

    // The default path suits an object read on its own; a parent passes the place of the object
    // inside itself.
    static UserDepartment fromJson(const Json& json, const std::string& path = "UserDepartment");
    Json toJson() const;
    QString toString() const;
};

struct UserRoleInfo {
    std::optional<QString> roleId;
    std::optional<QString> roleName;

    bool operator==(const UserRoleInfo&) const = default;

    static UserRoleInfo fromJson(const Json& json, const std::string& path = "UserRoleInfo");
    Json toJson() const;
    QString toString() const;
};

// The platform's record of the signed-in user ("/api/auth/user").
struct User : AdditionalInfoBased<UserId> {
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<TenantId> tenantId;
    std::optional<QString> tenantIdValue;
    std::optional<QString> nopTenantId;
    std::optional<CustomerId> customerId;
    std::optional<QString> name;
    std::optional<QString> displayName;
    QString email; // missing or null reads as the empty text
    Authority authority = Authority::CUSTOMER_USER;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> mobile;
    std::optional<QString> avatar;
    // Read from the user's own keys, independently of department below; neither is filled in from
    // the other.
    std::optional<QString> deptId;
    std::optional<QString> deptName;
    std::optional<UserDepartment> department;
    std::optional<QString> customerTitle;
    std::optional<QStringList> roles;
    // Unset when the key is missing, present but empty for an empty array.
    std::optional<std::vector<UserRoleInfo>> roleInfos;
    std::optional<QStringList> permissions;

    // Compares the inherited base part as well as the members above.
    bool operator==(const User&) const = default;

    // Strict types: throws JsonReadError.
    static User fromJson(const Json& json);
    // The base keys, then every present field; "email" and "authority" always.
    Json toJson() const;
    QString toString() const;
};

} // namespace brenmor_client
