/*
 * Checks that secrets are replaced by *** before text or JSON is shown. Two routes are covered: a
 * value is masked because of the key in front of it, or because the user typed it earlier and it
 * turns up again under no key at all. The second route depends on a list of remembered values that
 * outlives a single call, so the test that fills it also empties it.
 */
#include "core/secret_mask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(SecretMaskTest, SecretKeys)
{
    for (const char* key :
        {"password", "newPassword", "pwd", "psk", "wifiPsk", "secret", "token", "accessToken", "refreshToken",
            "jwt_token", "X-Api-Key", "pass", "wifi_pass", "pw", "secretKey", "wifiKey", "X-Authorization",
            "privateKey", "client_key", "ca_cert", "provision_key", "credentials", "Cookie", "Set-Cookie"}) {
        EXPECT_TRUE(isSecretKey(QString::fromLatin1(key))) << key;
    }
    // tokenType contains "token" and username ends a login pair, but neither is a secret. A plain
    // substring match on the key would wrongly mask the first.
    for (const char* key : {"ssid", "tokenType", "username", "deviceId", ""}) {
        EXPECT_FALSE(isSecretKey(QString::fromLatin1(key))) << key;
    }
}

TEST(SecretMaskTest, JsonValuesAreMaskedAtAnyDepth)
{
    const Json in
        = Json::parse(R"({"method":"setWifi","params":{"ssid":"s","psk":"p4ss","list":[{"token":"t"}],"pwd":null}})");
    // The result is compared as text, so the members must keep their order: ssid, psk, list, pwd
    // is not alphabetical. The null under pwd stays null, as it holds nothing to hide.
    const Json out = maskSecrets(in);
    EXPECT_EQ(
        dumpJson(out), R"({"method":"setWifi","params":{"ssid":"s","psk":"***","list":[{"token":"***"}],"pwd":null}})");
}

TEST(SecretMaskTest, FreeTextIsMasked)
{
    // The replacement follows the form of its surroundings. After a quoted JSON key even a bare
    // number becomes a quoted "***", so 12345 still leaves valid JSON, while after a plain key
    // such as token: the stars stand bare. Where a value ends depends on the form too: at the
    // closing quote, at a space, at a comma, or at an encoded %26, which is "&".
    const struct {
        const char* in;
        // Text outside the secret must survive byte for byte, including the escape depth of the
        // quotes around it. The scheme word Bearer or Basic stays and only what follows it is
        // masked.
        const char* out;
    } cases[] = {
        {R"(body {"username":"u","password":"p@ss, word"})", R"(body {"username":"u","password":"***"})"},
        {R"(params {'psk': 'abc'})", R"(params {'psk': "***"})"},
        {R"({"refreshToken": 12345})", R"({"refreshToken": "***"})"},
        {"login password=hunter2 user=bob", "login password=*** user=bob"},
        {"token: abc.def.ghi", "token: ***"},
        {"nothing to hide here", "nothing to hide here"},
        {R"({"pass":"a1","pw":"b2","secretKey":"c3","wifiKey":"d4","ssid":"e5"})",
            R"({"pass":"***","pw":"***","secretKey":"***","wifiKey":"***","ssid":"e5"})"},
        {R"(reply {"password":"hunter2","n":1})", R"(reply {"password":"***","n":1})"},
        {R"(raw "{"password":"hunter2","user":"bob"}")", R"(raw "{"password":"***","user":"bob"}")"},
        {R"(raw "{"token": 42}")", R"(raw "{"token": "***"}")"},
        {"X-Authorization: Bearer eyJhbGciOi.x.y", "X-Authorization: Bearer ***"},
        {"headers {X-Authorization: Bearer abc, Accept: */*}", "headers {X-Authorization: Bearer ***, Accept: */*}"},
        {"authorization=Basic dXNlcjpwYXNz", "authorization=Basic ***"},
        {"wifi_pass=abc secret_key: def", "wifi_pass=*** secret_key: ***"},
        // A quoted value after a plain key, spaces and all.
        {R"(broker said password: "a b" and left)", R"(broker said password: "***" and left)"},
        {"psk='my pass phrase' ssid=home", "psk='***' ssid=home"},
        // JSON text inside a JSON string, escaped once and twice.
        {R"(msg "{\"token\":\"abc\",\"n\":1}")", R"(msg "{\"token\":\"***\",\"n\":1}")"},
        {R"({\\\"password\\\":\\\"a b\\\",\\\"ssid\\\":\\\"x\\\"})",
            R"({\\\"password\\\":\\\"***\\\",\\\"ssid\\\":\\\"x\\\"})"},
        {R"(\"pass\\u0077ord\": 42)", R"(\"pass\\u0077ord\": ***)"},
        // Cookie headers, every cookie of them.
        {"Cookie: JSESSIONID=abc123; theme=dark", "Cookie: ***"},
        {"Set-Cookie: sid=xyz; Path=/; HttpOnly\nAccept: */*", "Set-Cookie: ***\nAccept: */*"},
        // Percent-encoded forms and bodies.
        {"body user%3Dbob%26password%3Dhunter2%26x%3D1", "body user%3Dbob%26password%3D***%26x%3D1"},
        {"q=token%3Aabc.def&next=1", "q=token%3A***&next=1"},
        // The further key names.
        {R"({"privateKey":"-----BEGIN KEY-----","client_key":"k","ca_cert":"c","provision_key":"p",)"
         R"("credentials":"c2VjcmV0"})",
            R"({"privateKey":"***","client_key":"***","ca_cert":"***","provision_key":"***",)"
            R"("credentials":"***"})"},
        {"ca_cert=abc credentials: xyz", "ca_cert=*** credentials: ***"},
        // A pair after another whose value it would be.
        {"login failed: password=hunter2 body", "login failed: password=*** body"},
        {"token: password=x", "token: ***"},
        // Not secrets.
        {"at 12:30:45 from http://127.0.0.1:9999/api", "at 12:30:45 from http://127.0.0.1:9999/api"},
        {"tokenType=Bearer cookies: 3", "tokenType=Bearer cookies: 3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskSecretsInText(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

TEST(SecretMaskTest, TypedSecretsAreMaskedWhereverTheyComeBack)
{
    forgetTypedSecrets();
    // The space and the quote make this value look different in each encoding: as typed, with \"
    // inside JSON text, and as hunter%202%22x in a URL. All three must be found from the one
    // remembered form.
    rememberTypedSecret(QStringLiteral("hunter 2\"x"));
    rememberTypedSecret(QStringLiteral("ab")); // too short to mask without its key
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(broker refused password hunter 2"x for user bob)", "broker refused password *** for user bob"},
        {R"({"msg":"bad credentials hunter 2\"x"})", R"({"msg":"bad credentials ***"})"},
        {"echo hunter%202%22x", "echo ***"},
        {"ab cd", "ab cd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskSecretsInText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    }
    // In a JSON value, as the text form of a reply shows it.
    const Json reply = {{"code", 500}, {"msg", "refused: hunter 2\"x"}};
    EXPECT_EQ(dumpJson(maskSecrets(reply)), R"({"code":500,"msg":"refused: ***"})");
    forgetTypedSecrets();
    // Once the list is emptied the same value passes unchanged. This also keeps it from affecting
    // later tests in the same process.
    EXPECT_EQ(maskSecretsInText(QStringLiteral("echo hunter 2\"x")), QStringLiteral("echo hunter 2\"x"));
}

} // namespace
