/*
 * Converts the user record and its department and role parts to and from JSON and to a text form.
 * Reading goes through a JsonObjectReader that is given the path of the object, and User::fromJson
 * passes each nested part a path built from its own. Reading, writing and text output each list
 * the fields by hand, so a new field has to be added to all three, while the defaulted comparison
 * picks it up by itself.
 */
#include "platform/user.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

UserDepartment UserDepartment::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    // The values are assigned by position, so their order must match the member order in the
    // struct. Both members have the same type, and swapping them would still compile.
    return UserDepartment {r.string("deptId"), r.string("deptName")};
}

Json UserDepartment::toJson() const
{
    Json out = Json::object();
    putOptional(out, "deptId", deptId);
    putOptional(out, "deptName", deptName);
    return out;
}

QString UserDepartment::toString() const
{
    return TextForm(QStringLiteral("UserDepartment")).field("deptId", deptId).field("deptName", deptName).str();
}

UserRoleInfo UserRoleInfo::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    // Filled by position as in UserDepartment: the id first, then the name.
    return UserRoleInfo {r.string("roleId"), r.string("roleName")};
}

Json UserRoleInfo::toJson() const
{
    Json out = Json::object();
    putOptional(out, "roleId", roleId);
    putOptional(out, "roleName", roleName);
    return out;
}

QString UserRoleInfo::toString() const
{
    return TextForm(QStringLiteral("UserRoleInfo")).field("roleId", roleId).field("roleName", roleName).str();
}

User User::fromJson(const Json& json)
{
    JsonObjectReader r(json, "User");
    User u;
    u.userId = r.string("userId");
    u.userName = r.string("userName");
    u.tenantId = readId<TenantId>(r, "tenantId");
    u.tenantIdValue = r.string("tenantIdValue");
    u.nopTenantId = r.string("nopTenantId");
    u.customerId = readId<CustomerId>(r, "customerId");
    u.name = r.string("name");
    u.displayName = r.string("displayName");
    // Absence is not remembered here: a record without "email" gets the empty text, and toJson
    // writes the key back.
    u.email = r.string("email").value_or(QString());
    // A missing authority becomes CUSTOMER_USER, after which it cannot be told apart from one that
    // was sent.
    u.authority = readEnum<Authority>(r, "authority").value_or(Authority::CUSTOMER_USER);
    u.firstName = r.string("firstName");
    u.lastName = r.string("lastName");
    u.phone = r.string("phone");
    u.mobile = r.string("mobile");
    u.avatar = r.string("avatar");
    u.deptId = r.string("deptId");
    u.deptName = r.string("deptName");
    if (const Json* d = r.object("department")) {
        u.department = UserDepartment::fromJson(*d, r.pathOf("department"));
    }
    u.customerTitle = r.string("customerTitle");
    u.roles = recordjson::optTexts(r, "roles");
    if (const Json* infos = r.array("roleInfos")) {
        // The list is assigned even when no item was added. An empty array thus gives a present,
        // empty list, while a missing key leaves roleInfos unset.
        std::vector<UserRoleInfo> list;
        std::size_t i = 0;
        for (const Json& item : *infos) {
            // The index goes into the path so that an error can point at the element; the third
            // one gets the path of "roleInfos" followed by "[2]".
            list.push_back(UserRoleInfo::fromJson(item, r.pathOf("roleInfos") + "[" + std::to_string(i++) + "]"));
        }
        u.roleInfos = std::move(list);
    }
    u.permissions = recordjson::optTexts(r, "permissions");
    // Fills the inherited part of the record, which the field list above does not cover; writeBase
    // is its counterpart in toJson.
    readBase(r, u);
    return u;
}

Json User::toJson() const
{
    Json out = Json::object();
    writeBase(out, *this);
    putOptional(out, "userId", userId);
    putOptional(out, "userName", userName);
    putOptional(out, "tenantId", tenantId);
    putOptional(out, "tenantIdValue", tenantIdValue);
    putOptional(out, "nopTenantId", nopTenantId);
    putOptional(out, "customerId", customerId);
    putOptional(out, "name", name);
    putOptional(out, "displayName", displayName);
    putText(out, "email", email);
    out["authority"] = toShortString(authority).toStdString();
    putOptional(out, "firstName", firstName);
    putOptional(out, "lastName", lastName);
    putOptional(out, "phone", phone);
    putOptional(out, "mobile", mobile);
    putOptional(out, "avatar", avatar);
    putOptional(out, "deptId", deptId);
    putOptional(out, "deptName", deptName);
    if (department) {
        out["department"] = department->toJson();
    }
    putOptional(out, "customerTitle", customerTitle);
    // The test is for presence, not for content, so a present but empty list is still written and
    // stays distinct from an absent one.
    if (roles) {
        out["roles"] = recordjson::texts(*roles);
    }
    if (roleInfos) {
        // Starting from an explicit array makes an empty list come out as []; a default Json
        // without any push_back would be null.
        Json list = Json::array();
        for (const UserRoleInfo& info : *roleInfos) {
            list.push_back(info.toJson());
        }
        out["roleInfos"] = std::move(list);
    }
    if (permissions) {
        out["permissions"] = recordjson::texts(*permissions);
    }
    return out;
}

QString User::toString() const
{
    // The inherited fields are listed by hand too: id and createdTime at the start, additionalInfo
    // at the end.
    return TextForm(QStringLiteral("User"))
        .field("id", id)
        .field("createdTime", createdTime)
        .field("userId", userId)
        .field("userName", userName)
        .field("tenantId", tenantId)
        .field("tenantIdValue", tenantIdValue)
        .field("nopTenantId", nopTenantId)
        .field("customerId", customerId)
        .field("name", name)
        .field("displayName", displayName)
        .field("email", email)
        .field("authority", authority)
        .field("firstName", firstName)
        .field("lastName", lastName)
        .field("phone", phone)
        .field("mobile", mobile)
        .field("avatar", avatar)
        .field("deptId", deptId)
        .field("deptName", deptName)
        .field("department", department)
        .field("customerTitle", customerTitle)
        .field("roles", roles)
        .field("roleInfos", roleInfos)
        .field("permissions", permissions)
        .field("additionalInfo", additionalInfo)
        .str();
}

} // namespace brenmor_client
