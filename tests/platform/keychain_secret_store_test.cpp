// Runs inside a private D-Bus session with its own unlocked keyring (run_with_keyring.sh).
#include "platform/keychain_secret_store.h"
#include "platform/token_storage.h"
#include "support/coro_test.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

using namespace brenmor_client;
using testsupport::runTask;

// Writes through TokenStorage and then reads the same entry directly from the keychain, which
// shows that the storage puts "tb_client." before its key names.
TEST(KeychainSecretStoreTest, KeepsReadsAndDeletesTokensInTheSystemKeyring)
{
    auto keychain = std::make_shared<KeychainSecretStore>(QStringLiteral("wyclient-tests"));
    TokenStorage storage(keychain);
    const QString secret = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjF9.c2lnbmF0dXJl");

    // Needs a keyring without this entry; a token left from an earlier run would fail here.
    EXPECT_FALSE(runTask(storage.getItem(QStringLiteral("jwt_token"))).has_value());
    runTask(storage.setItem(QStringLiteral("jwt_token"), secret));
    EXPECT_EQ(runTask(storage.getItem(QStringLiteral("jwt_token"))), secret);
    EXPECT_EQ(runTask(keychain->readSecret(QStringLiteral("tb_client.jwt_token"))), secret);

    // Nothing is written as a plain file under the home folder.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Files that cannot be opened are skipped, so the search covers what the current user can
        // read.
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }

    runTask(storage.deleteItem(QStringLiteral("jwt_token")));
    EXPECT_FALSE(runTask(storage.getItem(QStringLiteral("jwt_token"))).has_value());
    // Deleting an entry that was never stored has to succeed quietly, so callers need not check
    // for it first.
    EXPECT_NO_THROW(runTask(keychain->deleteSecret(QStringLiteral("tb_client.never_stored"))));
}
