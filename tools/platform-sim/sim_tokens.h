#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platformsim {

// JWT-shaped tokens signed with HMAC-SHA256 under a key of the simulated platform.
class SimTokens {
public:
    SimTokens();

    // header.payload.signature with the given claims (an object).
    QString mint(const Json& claims) const;

    enum class Check { valid, malformed, badSignature, expired };
    // Checks form, signature and "exp" (seconds); `claims` receives the payload when
    // the token is well formed and signed.
    Check check(const QString& token, Json* claims = nullptr) const;

    static qint64 nowSeconds();

private:
    QByteArray m_key;
};

} // namespace platformsim
