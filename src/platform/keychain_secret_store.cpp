/*
 * Keeps secrets in the system's keychain through QtKeychain jobs. Each operation builds a job for
 * the service name and key, suspends until it has finished, then reads its error and result. A
 * missing entry is a normal outcome for reading and deleting; other errors are thrown as
 * SecretStoreError.
 */
#include "platform/keychain_secret_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace brenmor_client {

namespace {

// Runs a job to its end. A job may finish inside start() (no D-Bus session), so the
// end is recorded before it starts.
QCoro::Task<> runJob(QKeychain::Job* job)
{
    // If the job has already finished inside start(), its signal is gone and waiting for it would
    // never resume, hence the check of the flag before the wait. The lambda shares ownership of
    // the flag, so it stays valid for as long as the connection exists.
    auto done = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [done] { *done = true; });
    job->start();
    if (!*done) {
        co_await qCoro(job, &QKeychain::Job::finished);
    }
}

SecretStoreError storeError(const char* operation, const QKeychain::Job& job)
{
    return SecretStoreError(std::string("keychain ") + operation + " failed: " + job.errorString().toStdString());
}

template <typename JobT> std::unique_ptr<JobT> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<JobT>(service);
    // The unique_ptr owns the job, and callers read its error and text after it has finished; a
    // job deleting itself would leave them a dangling pointer and a second delete.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readSecret(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw storeError("read", *job);
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::writeSecret(QString key, QString text)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(text);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) {
        throw storeError("write", *job);
    }
}

QCoro::Task<> KeychainSecretStore::deleteSecret(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
    // Deleting a key that is not stored counts as success, so the call can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw storeError("delete", *job);
    }
}

} // namespace brenmor_client
