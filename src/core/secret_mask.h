#pragma once

#include "core/json.h"

#include <QString>

// Secrets never reach a log line, a console line, a text form or an error text:
// the values of keys such as password, pwd, psk, secret, token, accessToken and
// refreshToken are shown as "***".

inline constexpr const char* kMaskedSecret = "***";

// Whether a JSON key names a secret (case-insensitive; "newPassword" and
// "jwt_token" count, "tokenType" does not).
bool isSecretKey(QStringView key);

// A copy of the value with every secret value, at any depth, replaced by "***". An
// array or object deeper than inputlimits::kMaxJsonDepth (which no parsed outside
// value reaches) is replaced whole by "***" rather than walked.
Json maskSecrets(const Json& value);

// Masks secrets inside free text: JSON-style pairs ("password":"x", 'psk': 'x')
// and key=value pairs (password=x, token: x).
QString maskSecretsInText(const QString& text);
