#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/enum_text.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace brenmor_client {

enum class Authority {
    SYS_ADMIN,
    TENANT_ADMIN,
    CUSTOMER_USER,
    REFRESH_TOKEN,
    ANONYMOUS,
    PRE_VERIFICATION_TOKEN,
    MFA_CONFIGURATION_TOKEN,
};

template <> struct EnumTexts<Authority> {
    static constexpr const char* name = "Authority";
    static constexpr std::array<const char*, 7> texts = {"SYS_ADMIN", "TENANT_ADMIN", "CUSTOMER_USER", "REFRESH_TOKEN",
        "ANONYMOUS", "PRE_VERIFICATION_TOKEN", "MFA_CONFIGURATION_TOKEN"};
};

// The claims of the access token.
struct AuthUser {
    QString sub;
    QStringList scopes;
    std::optional<QString> userId;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    std::optional<bool> enabled;
    std::optional<QString> tenantId;
    std::optional<QString> customerId;
    std::optional<bool> isPublic;
    Authority authority = Authority::CUSTOMER_USER;
    OptionalJson additionalData; // an object: every claim not named above

    bool operator==(const AuthUser&) const = default;

    // Reads the claims object (see decodeJwtClaims).
    static AuthUser fromClaims(const Json& claims);
    // Decodes the token's claims; throws JwtError when it does not decode.
    static AuthUser fromToken(const QString& token);
    QString toString() const;
};

// {"refreshToken": text}.
struct RefreshTokenRequest {
    QString refreshToken;
    Json toJson() const;
};

// The token reply: "token" (required text), "refreshToken" (text or none); a "scope"
// that is present and not null must be a text naming an Authority.
struct LoginResponse {
    QString token;
    std::optional<QString> refreshToken;

    static LoginResponse fromJson(const Json& json);
};

} // namespace brenmor_client
