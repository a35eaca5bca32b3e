#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace brenmor_client {

// A token that does not decode. The text never holds any part of the token.
class JwtError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The claims of a JWT: three parts separated by "."; the second is base64url text
// (completed to a multiple of four) of UTF-8 JSON that must be an object.
Json decodeJwtClaims(const QString& token);

// Whether the token is present and unexpired at `nowMs` (milliseconds since the epoch):
// its numeric "exp" claim (seconds) is not before now. An instant equal to now is still
// valid. A token that does not decode, or has no numeric "exp", is not valid; then
// `failure` receives why.
bool isJwtValidAt(const std::optional<QString>& token, qint64 nowMs, QString* failure = nullptr);

} // namespace brenmor_client
