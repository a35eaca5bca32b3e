/*
 * Turns the claims of an access token into an AuthUser, and converts the refresh request and the
 * login reply. fromToken decodes the token, then fromClaims works on a copy of the claims and
 * takes out each one it knows, so that the rest can become additionalData. A new named claim must
 * therefore be erased from the copy as well as read.
 */
#include "platform/auth_user.h"

#include "platform/jwt.h"
#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

namespace {

// Takes a claim out of the copy: its text form, or nothing when absent or null.
std::optional<QString> takeText(Json& claims, const char* key)
{
    auto it = claims.find(key);
    if (it == claims.end()) {
        return std::nullopt;
    }
    std::optional<QString> text;
    if (!it->is_null()) {
        text = jsonread::textForm(*it);
    }
    // Erased last, because the text is read through this iterator and erasing makes it invalid.
    claims.erase(it);
    return text;
}

// A claim that is not a boolean is removed all the same: the text "true" gives no value and does
// not end up in additionalData.
std::optional<bool> takeFlag(Json& claims, const char* key)
{
    auto it = claims.find(key);
    if (it == claims.end()) {
        return std::nullopt;
    }
    std::optional<bool> flag;
    if (it->is_boolean()) {
        flag = it->get<bool>();
    }
    claims.erase(it);
    return flag;
}

} // namespace

AuthUser AuthUser::fromClaims(const Json& source)
{
    if (!source.is_object()) {
        throw JwtError("the token claims are not a JSON object");
    }
    Json claims = source;
    AuthUser u;
    u.userId = takeText(claims, "userId");
    u.firstName = takeText(claims, "firstName");
    u.lastName = takeText(claims, "lastName");
    u.email = takeText(claims, "email");
    u.enabled = takeFlag(claims, "enabled");
    u.tenantId = takeText(claims, "tenantId");
    u.customerId = takeText(claims, "customerId");
    u.isPublic = takeFlag(claims, "isPublic");

    // The first text that is not blank wins: a sub of two spaces with a userId of " 7 " gives "7".
    // The email comes last and is not trimmed, and u.userId keeps its spaces.
    const QString sub = takeText(claims, "sub").value_or(QString()).trimmed();
    const QString userId = u.userId.value_or(QString()).trimmed();
    if (!sub.isEmpty()) {
        u.sub = sub;
    } else if (!userId.isEmpty()) {
        u.sub = userId;
    } else {
        u.sub = u.email.value_or(QString());
    }

    if (auto scope = claims.find("scope"); scope != claims.end()) {
        if (scope->is_string()) {
            // Runs of spaces give empty pieces, which are skipped, so two names with two spaces
            // between them give two scopes.
            for (const QString& piece : QString::fromStdString(scope->get<std::string>()).split(QLatin1Char(' '))) {
                if (!piece.isEmpty()) {
                    u.scopes << piece;
                }
            }
        }
        // Reached for a scope that is not a text too, which then adds no scopes and stays out of
        // additionalData.
        claims.erase(scope);
    }

    // An absent, empty or unknown authority falls back to CUSTOMER_USER.
    const QString authorityText = takeText(claims, "authority").value_or(QString());
    u.authority = authorityText.isEmpty() ? Authority::CUSTOMER_USER
                                          : enumFromText<Authority>(authorityText).value_or(Authority::CUSTOMER_USER);
    // Scopes outrank the authority claim, and the first that names an Authority decides: authority
    // SYS_ADMIN with scopes x and TENANT_ADMIN gives TENANT_ADMIN.
    for (const QString& scope : u.scopes) {
        if (auto fromScope = enumFromText<Authority>(scope)) {
            u.authority = *fromScope;
            break;
        }
    }
    u.additionalData = std::move(claims);
    return u;
}

AuthUser AuthUser::fromToken(const QString& token)
{
    return fromClaims(decodeJwtClaims(token));
}

QString AuthUser::toString() const
{
    return TextForm(QStringLiteral("AuthUser"))
        .field("sub", sub)
        .field("scopes", scopes)
        .field("userId", userId)
        .field("firstName", firstName)
        .field("lastName", lastName)
        .field("email", email)
        .field("enabled", enabled)
        .field("tenantId", tenantId)
        .field("customerId", customerId)
        .field("isPublic", isPublic)
        .field("authority", authority)
        .field("additionalData", additionalData)
        .str();
}

Json RefreshTokenRequest::toJson() const
{
    Json out = Json::object();
    out["refreshToken"] = refreshToken.toStdString();
    return out;
}

LoginResponse LoginResponse::fromJson(const Json& json)
{
    JsonObjectReader r(json, "LoginResponse");
    LoginResponse response;
    response.token = r.requireString("token");
    response.refreshToken = r.string("refreshToken");
    // Run for its check alone: the value is not kept, but a scope that names no Authority fails
    // the reply.
    readEnum<Authority>(r, "scope");
    return response;
}

} // namespace brenmor_client
