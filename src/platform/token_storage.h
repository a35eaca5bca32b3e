#pragma once

#include "platform/secret_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace brenmor_client {

// The store of the platform token pair: each key is kept in the secret store under
// "tb_client." + key. A store that cannot be used is logged (never with a secret) and
// read as empty, so the client then runs signed out; nothing is ever written to a
// plain file instead.
class TokenStorage {
public:
    static constexpr const char* kJwtTokenKey = "jwt_token";
    static constexpr const char* kRefreshTokenKey = "refresh_token";

    explicit TokenStorage(std::shared_ptr<SecretStore> store, QString prefix = QStringLiteral("tb_client"));

    QCoro::Task<std::optional<QString>> getItem(QString key);
    QCoro::Task<> setItem(QString key, QString text);
    QCoro::Task<> deleteItem(QString key);

    QString storeKey(const QString& key) const { return m_prefix + QLatin1Char('.') + key; }
    SecretStore& secretStore() const { return *m_store; }

private:
    std::shared_ptr<SecretStore> m_store;
    QString m_prefix;
};

} // namespace brenmor_client
