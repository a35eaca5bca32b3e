#pragma once

#include "platform/secret_store.h"

namespace brenmor_client {

// The system's protected store for per-user secrets (Secret Service, Keychain,
// Credential Manager) through QtKeychain. It never falls back to a plain file: when
// the system store is missing every operation fails.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("wyclient"));

    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<> writeSecret(QString key, QString text) override;
    QCoro::Task<> deleteSecret(QString key) override;

private:
    QString m_service;
};

} // namespace brenmor_client
