/*
 * Each operation awaits the secret store inside a try block, logs a SecretStoreError and carries
 * on. The caller therefore sees a failed read as an empty optional and a failed write or delete as
 * a normal return. Other exception types still reach whoever awaits the task.
 */
#include "platform/token_storage.h"

#include "core/log.h"

namespace brenmor_client {

namespace {

void logStoreFailure(const char* operation, const QString& key, const std::exception& e)
{
    errorLog(QStringLiteral("Token storage ") + QLatin1String(operation) + QStringLiteral(" of ") + key
        + QStringLiteral(" failed, signed-in state is not kept: ") + QString::fromUtf8(e.what()));
}

} // namespace

TokenStorage::TokenStorage(std::shared_ptr<SecretStore> store, QString prefix)
    : m_store(std::move(store))
    , m_prefix(std::move(prefix))
{
}

QCoro::Task<std::optional<QString>> TokenStorage::getItem(QString key)
{
    std::optional<QString> value;
    try {
        value = co_await m_store->readSecret(storeKey(key));
    } catch (const SecretStoreError& e) {
        logStoreFailure("read", key, e);
    }
    co_return value;
}

// Both texts are taken by value so that they live in the coroutine frame across the await; the
// catch block still needs the key afterwards.
QCoro::Task<> TokenStorage::setItem(QString key, QString text)
{
    try {
        co_await m_store->writeSecret(storeKey(key), text);
    } catch (const SecretStoreError& e) {
        logStoreFailure("write", key, e);
    }
}

QCoro::Task<> TokenStorage::deleteItem(QString key)
{
    try {
        co_await m_store->deleteSecret(storeKey(key));
    } catch (const SecretStoreError& e) {
        logStoreFailure("delete", key, e);
    }
}

} // namespace brenmor_client
