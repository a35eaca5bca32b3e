#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace brenmor_client {

// The protected store could not be used. The text never holds a secret.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A per-user store of secret texts under text keys. Every operation fails with
// SecretStoreError when the store cannot be used.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text, or nothing when no text is stored under the key.
    virtual QCoro::Task<std::optional<QString>> readSecret(QString key) = 0;
    virtual QCoro::Task<> writeSecret(QString key, QString text) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> deleteSecret(QString key) = 0;
};

// A store in memory, for tests. `setAvailable(false)` makes every operation fail as a
// missing keychain does.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<> writeSecret(QString key, QString text) override;
    QCoro::Task<> deleteSecret(QString key) override;

    void setAvailable(bool available) { m_available = available; }
    const QMap<QString, QString>& contents() const { return m_values; }
    void setContents(QMap<QString, QString> values) { m_values = std::move(values); }

private:
    QMap<QString, QString> m_values;
    bool m_available = true;
};

} // namespace brenmor_client
