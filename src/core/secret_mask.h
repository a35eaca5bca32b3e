#pragma once

#include "core/json.h"

#include <QString>

// Secrets never reach a log line, a console line, a text form or an error text:
// the values of keys such as password, pass, pwd, pw, psk, secret, secretKey, wifiKey,
// privateKey, clientKey, caCert, provisionKey, credentials, token, accessToken,
// refreshToken, cookie and (X-)Authorization are shown as "***", and so is every value
// the user typed into a secret field, wherever it comes back.

inline constexpr const char* kMaskedSecret = "***";

// Whether a JSON key names a secret (case-insensitive, "_", "-" and "." ignored; a key
// counts when it ends with one of the names above: "newPassword", "jwt_token" and
// "wifi_pass" count, "tokenType" does not).
bool isSecretKey(QStringView key);

// A copy of the value with every secret value, at any depth, replaced by "***", and
// every remembered typed secret inside a text value too. An array or object deeper than
// inputlimits::kMaxJsonDepth (which no parsed outside value reaches) is replaced whole by
// "***" rather than walked.
Json maskSecrets(const Json& value);

// Masks secrets inside free text: JSON-style pairs ("password":"x", 'psk': 'x'), also
// with escapes in the key ("pass\u0077ord") and inside JSON text held in a JSON string
// at any depth (\"token\":\"x\", \\\"token\\\":...), key=value pairs (password=x,
// token: x, password: "a b"), percent-encoded pairs (password%3Dx), cookie headers
// (Cookie: a=b; c=d, all of it) and authorization headers (X-Authorization: Bearer x,
// the scheme kept); then every remembered typed secret, with or without a key.
QString maskSecretsInText(const QString& text);

// ---- typed secrets ---------------------------------------------------------------------

// Values shorter than this are masked by their key only: masking every "ab" of every
// text would garble the log.
inline constexpr int kMinTypedSecretLength = 3;

// Remembers a value the user typed into a secret field (an uplink password, a Wi-Fi
// pass phrase, a password change) before it is sent, so that a device's or the
// platform's text that repeats it shows "***" instead: in log lines, console lines,
// toasts and error texts. Kept in memory only, the latest few for the rest of the run.
// Thread-safe.
void rememberTypedSecret(const QString& value);
// Only the remembered typed secrets replaced by "***" (as written, JSON-escaped and
// percent-encoded).
QString maskTypedSecrets(const QString& text);
// Forgets them all (tests).
void forgetTypedSecrets();
