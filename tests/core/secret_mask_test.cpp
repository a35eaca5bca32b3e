#include "core/secret_mask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(SecretMaskTest, SecretKeys)
{
    for (const char* key :
        {"password", "newPassword", "pwd", "psk", "wifiPsk", "secret", "token", "accessToken", "refreshToken",
            "jwt_token", "X-Api-Key", "pass", "wifi_pass", "pw", "secretKey", "wifiKey", "X-Authorization"}) {
        EXPECT_TRUE(isSecretKey(QString::fromLatin1(key))) << key;
    }
    for (const char* key : {"ssid", "tokenType", "username", "deviceId", ""}) {
        EXPECT_FALSE(isSecretKey(QString::fromLatin1(key))) << key;
    }
}

TEST(SecretMaskTest, JsonValuesAreMaskedAtAnyDepth)
{
    const Json in
        = Json::parse(R"({"method":"setWifi","params":{"ssid":"s","psk":"p4ss","list":[{"token":"t"}],"pwd":null}})");
    const Json out = maskSecrets(in);
    EXPECT_EQ(
        dumpJson(out), R"({"method":"setWifi","params":{"ssid":"s","psk":"***","list":[{"token":"***"}],"pwd":null}})");
}

TEST(SecretMaskTest, FreeTextIsMasked)
{
    const struct {
        const char* in;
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskSecretsInText(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

} // namespace
