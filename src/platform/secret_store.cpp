/*
 * Keeps secret texts in a map in memory, where each operation checks the availability flag before
 * it reads or changes the map.
 */
#include "platform/secret_store.h"

namespace brenmor_client {

namespace {

void requireAvailable(bool available)
{
    if (!available) {
        throw SecretStoreError("the secret store is not available");
    }
}

} // namespace

QCoro::Task<std::optional<QString>> MemorySecretStore::readSecret(QString key)
{
    requireAvailable(m_available);
    auto it = m_values.constFind(key);
    // A stored empty text is still found here and differs from a missing key.
    if (it == m_values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<> MemorySecretStore::writeSecret(QString key, QString text)
{
    requireAvailable(m_available);
    // Replaces a text already stored under the key.
    m_values.insert(key, text);
    co_return;
}

QCoro::Task<> MemorySecretStore::deleteSecret(QString key)
{
    requireAvailable(m_available);
    m_values.remove(key);
    co_return;
}

} // namespace brenmor_client
