#pragma once

#include "core/json.h"

#include <QString>

// Secrets never reach a log line, a console line, a text form or an error text:
// the values of keys such as password, pass, pwd, pw, psk, secret, secretKey, wifiKey,
// token, accessToken, refreshToken and (X-)Authorization are shown as "***".

inline constexpr const char* kMaskedSecret = "***";

// Whether a JSON key names a secret (case-insensitive, "_", "-" and "." ignored; a key
// counts when it ends with one of the names above: "newPassword", "jwt_token" and
// "wifi_pass" count, "tokenType" does not).
bool isSecretKey(QStringView key);

// A copy of the value with every secret value, at any depth, replaced by "***". An
// array or object deeper than inputlimits::kMaxJsonDepth (which no parsed outside
// value reaches) is replaced whole by "***" rather than walked.
Json maskSecrets(const Json& value);

// Masks secrets inside free text: JSON-style pairs ("password":"x", 'psk': 'x'), also
// with escapes in the key ("pass\u0077ord") and inside JSON text held in a JSON string
// (\"token\":\"x\"), key=value pairs (password=x, token: x), and authorization
// headers (X-Authorization: Bearer x, the scheme kept).
QString maskSecretsInText(const QString& text);
