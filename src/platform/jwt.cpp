/*
 * Reads the claims out of a JWT and judges from them whether the token is still current. The first
 * and third parts are counted but not read. Every decoding problem becomes a JwtError with a fixed
 * text, which the expiry check turns into false plus a reason.
 */
#include "platform/jwt.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace brenmor_client {

Json decodeJwtClaims(const QString& token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        throw JwtError("the token does not have three parts");
    }
    QByteArray payload = parts[1].toLatin1();
    // Four base64 characters carry three bytes, so a single left-over character holds only 6 bits
    // and cannot end a byte. Lengths such as 6 or 7 are completed below with two or one "=".
    if (payload.size() % 4 == 1) {
        throw JwtError("the token payload is not base64url text");
    }
    while (payload.size() % 4 != 0) {
        payload.append('=');
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw JwtError("the token payload is not base64url text");
    }
    // The parser's text quotes the payload; it stays out of the message.
    const Json claims = parseJsonOrDiscarded(decoded.decoded);
    if (claims.is_discarded()) {
        throw JwtError("the token payload is not UTF-8 JSON");
    }
    if (!claims.is_object()) {
        throw JwtError("the token claims are not a JSON object");
    }
    return claims;
}

bool isJwtValidAt(const std::optional<QString>& token, qint64 nowMs, QString* failure)
{
    // An absent token is an ordinary case: `failure` stays untouched.
    if (!token) {
        return false;
    }
    try {
        const Json claims = decodeJwtClaims(*token);
        auto exp = claims.find("exp");
        if (exp == claims.end() || !exp->is_number()) {
            throw JwtError("the token has no numeric exp claim");
        }
        // An exp of 1700000000 becomes 1700000000000 ms; fractional seconds count too.
        const double expMs = exp->get<double>() * 1000.0;
        return static_cast<double>(nowMs) <= expMs;
    } catch (const JwtError& e) {
        if (failure) {
            *failure = QString::fromUtf8(e.what());
        }
        return false;
    }
}

} // namespace brenmor_client
