/*
 * Issues and checks three-part tokens whose signature covers the first two parts, under a random
 * key drawn when the object is constructed. A token therefore passes only with the instance that
 * minted it or one sharing its key. mint() adds no claims of its own, so the caller must supply
 * "exp" for check() to find the token valid.
 */
#include "sim_tokens.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace platformsim {

namespace {

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

SimTokens::SimTokens()
{
    // Eight 32-bit words make a 32-byte key.
    for (int i = 0; i < 8; ++i) {
        const quint32 word = QRandomGenerator::system()->generate();
        m_key.append(reinterpret_cast<const char*>(&word), sizeof(word));
    }
}

qint64 SimTokens::nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString SimTokens::mint(const Json& claims) const
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64Url(dumpJsonBytes(claims));
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

SimTokens::Check SimTokens::check(const QString& token, Json* claims) const
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return Check::malformed;
    }
    const QByteArray signingInput = (parts[0] + QLatin1Char('.') + parts[1]).toLatin1();
    const QByteArray expected
        = base64Url(QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256));
    // Compared before the payload is decoded, so `claims` is filled from signed payloads only.
    if (expected != parts[2].toLatin1()) {
        return Check::badSignature;
    }
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    if (!decoded) {
        return Check::malformed;
    }
    Json payload;
    try {
        payload = parseJson(decoded.decoded);
    } catch (const JsonReadError&) {
        return Check::malformed;
    }
    if (!payload.is_object()) {
        return Check::malformed;
    }
    if (claims) {
        *claims = payload;
    }
    // `claims` is already filled here, so callers get it for an expired token too. A missing or
    // non-numeric "exp" counts as expired; exp 100 is still valid at second 100 and expired at
    // 101.
    auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number() || exp->get<double>() < static_cast<double>(nowSeconds())) {
        return Check::expired;
    }
    return Check::valid;
}

} // namespace platformsim
