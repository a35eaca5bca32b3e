/*
 * Checks how JWT text, login replies and user records are read, feeding them JSON literals or
 * unsigned tokens packed from such literals. The token checks take the current time as an
 * argument, so their results do not depend on the clock. Reading claims is lenient, with fallbacks
 * and values left unset, while the login reply and the signed-in user are strict and throw
 * JsonReadError on a wrong type or an unknown authority name.
 */
#include "platform/auth_user.h"
#include "platform/jwt.h"
#include "platform/user.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

Json J(const char* text)
{
    return Json::parse(text);
}

// Builds the three-part compact form from the claims, base64url without padding as JWTs use it.
// The last part is the fixed text "sig" and nothing is signed, so these tests hold only while
// reading a token does not verify its signature.
QString tokenWith(const Json& claims)
{
    const QByteArray header
        = QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray payload
        = dumpJsonBytes(claims).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(header + '.' + payload + ".sig");
}

} // namespace

TEST(JwtTest, ValidUntilAndIncludingTheExpiryInstant)
{
    const QString token = tokenWith(J(R"({"exp": 1000})"));
    // The claim counts seconds and the argument milliseconds: exp 1000 becomes 1'000'000, so the
    // three calls stand one millisecond before, at and one after the expiry.
    EXPECT_TRUE(isJwtValidAt(token, 999'999));
    EXPECT_TRUE(isJwtValidAt(token, 1'000'000)) << "an expiry equal to now is still valid";
    EXPECT_FALSE(isJwtValidAt(token, 1'000'001));
    EXPECT_FALSE(isJwtValidAt(std::nullopt, 0));
}

TEST(JwtTest, TokensThatDoNotDecodeAreInvalidAndTheReasonHoldsNoTokenText)
{
    // Placed inside malformed tokens so that the loop can check that the failure text never quotes
    // the payload.
    const QString secretPart = QStringLiteral("c2WoptC7QIUmjOfrKLL");
    // The rows fail one decoding stage after another: number of parts, base64url alphabet (the "!"
    // is outside it), JSON syntax, object shape, and an exp that is missing or is text instead of
    // a number.
    const struct {
        QString token;
        const char* reason;
    } cases[] = {
        {QStringLiteral("a.b"), "three parts"},
        {QStringLiteral("a.") + secretPart + QStringLiteral("!.c"), "base64url"},
        {QStringLiteral("a.") + secretPart + QStringLiteral(".c"), "JSON"},
        {tokenWith(J("[1]")), "not a JSON object"},
        {tokenWith(J(R"({"sub": "x"})")), "exp"},
        {tokenWith(J(R"({"exp": "1000"})")), "exp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QString failure;
        // With time 0 a positive expiry could not have passed, so a false result must come from
        // decoding.
        EXPECT_FALSE(isJwtValidAt(c.token, 0, &failure));
        EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(secretPart));
    }
    // Payload length completed to a multiple of four before decoding.
    EXPECT_TRUE(isJwtValidAt(tokenWith(J(R"({"exp": 99})")), 0));
}

TEST(AuthUserTest, ClaimsGiveTheUserWithAuthorityFromTheFirstScopeThatNamesOne)
{
    // The blank sub is passed over for the trimmed userId, and the double space in scope gives no
    // empty entry. TENANT_ADMIN, the first scope that names an authority, wins over the authority
    // claim. "yes" is no boolean and leaves enabled unset, the number 12 becomes text, and claims
    // without a field of their own end up in additionalData.
    const AuthUser u = AuthUser::fromClaims(J(R"({
        "sub": "  ", "userId": " u-1 ", "email": "a@b", "enabled": "yes", "isPublic": false, "tenantId": 12,
        "authority": "CUSTOMER_USER", "scope": "openid  TENANT_ADMIN SYS_ADMIN", "exp": 5, "iss": "x"})"));
    EXPECT_EQ(u.sub, QStringLiteral("u-1"));
    EXPECT_EQ(u.scopes,
        (QStringList {QStringLiteral("openid"), QStringLiteral("TENANT_ADMIN"), QStringLiteral("SYS_ADMIN")}));
    EXPECT_EQ(u.authority, Authority::TENANT_ADMIN);
    EXPECT_FALSE(u.enabled.has_value());
    EXPECT_EQ(u.isPublic, false);
    EXPECT_EQ(u.tenantId, QStringLiteral("12"));
    EXPECT_EQ(*u.additionalData, J(R"({"exp": 5, "iss": "x"})"));

    // With neither sub nor userId the email serves as sub, and with no claims at all sub is empty.
    EXPECT_EQ(AuthUser::fromClaims(J(R"({"email": "e@x"})")).sub, QStringLiteral("e@x"));
    EXPECT_EQ(AuthUser::fromClaims(J(R"({})")).sub, QString());
    EXPECT_EQ(AuthUser::fromClaims(J(R"({"authority": "sys_admin"})")).authority, Authority::SYS_ADMIN);
    // ROOT names no authority and the scope array supplies none either, so the result falls back
    // to CUSTOMER_USER.
    EXPECT_EQ(AuthUser::fromClaims(J(R"({"authority": "ROOT", "scope": ["TENANT_ADMIN"]})")).authority,
        Authority::CUSTOMER_USER);
    // Unlike isJwtValidAt, which returns false and fills in a reason, fromToken throws on a
    // malformed token.
    EXPECT_THROW(AuthUser::fromToken(QStringLiteral("x.y")), JwtError);
}

TEST(AuthUserTest, LoginResponseNeedsATextTokenAndAScopeThatNamesAnAuthority)
{
    const LoginResponse ok = LoginResponse::fromJson(J(R"({"token": "t", "scope": "tenant_admin"})"));
    EXPECT_EQ(ok.token, QStringLiteral("t"));
    EXPECT_FALSE(ok.refreshToken.has_value());
    EXPECT_THROW(LoginResponse::fromJson(J(R"({"token": 5})")), JsonReadError);
    EXPECT_THROW(LoginResponse::fromJson(J(R"({"refreshToken": "r"})")), JsonReadError);
    // A valid token does not save the reply: a scope that names no known authority fails the whole
    // read.
    EXPECT_THROW(LoginResponse::fromJson(J(R"({"token": "t", "scope": "OPERATOR"})")), JsonReadError);
    EXPECT_EQ(RefreshTokenRequest {QStringLiteral("r")}.toJson(), J(R"({"refreshToken": "r"})"));
}

TEST(UserTest, ReadsTheSignedInUserStrictly)
{
    const User u = User::fromJson(J(R"({
        "id": {"id": "u-1", "entityType": "USER"}, "email": null, "authority": "tenant_admin",
        "department": {"deptId": "d-1", "deptName": null}, "roles": ["nop-admin"],
        "roleInfos": [{"roleId": "r", "roleName": null}], "additionalInfo": {"lang": "en"}})"));
    EXPECT_EQ(u.email, QString());
    EXPECT_EQ(u.authority, Authority::TENANT_ADMIN);
    EXPECT_EQ(u.department->deptId, QStringLiteral("d-1"));
    EXPECT_FALSE(u.permissions.has_value());
    // Comparing the dumped text makes key order count too. The null email comes back as "", the
    // null deptName and roleName are left out, and the authority is written in upper case.
    EXPECT_EQ(dumpJson(u.toJson()),
        R"({"id":{"id":"u-1","entityType":"USER"},"additionalInfo":{"lang":"en"},"email":"",)"
        R"("authority":"TENANT_ADMIN","department":{"deptId":"d-1"},"roles":["nop-admin"],)"
        R"("roleInfos":[{"roleId":"r"}]})");
    EXPECT_EQ(User::fromJson(J("{}")).authority, Authority::CUSTOMER_USER);

    // Each row has one fault. A single non-text role fails the whole list, and a well-formed id is
    // still refused when its entity type does not suit the key.
    const char* const bad[] = {
        R"({"authority": "OPERATOR"})",
        R"({"roles": ["a", 1]})",
        R"({"permissions": "all"})",
        R"({"roleInfos": ["r"]})",
        R"({"department": "d"})",
        R"({"phone": 5551234})",
        R"({"tenantId": {"id": "c", "entityType": "CUSTOMER"}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(User::fromJson(J(json)), JsonReadError);
    }
}
