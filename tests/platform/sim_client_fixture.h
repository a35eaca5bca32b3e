/*
 * Gives platform tests a simulated server on loopback and a client whose base URL is that
 * server's. SetUp loads the fixture into the simulator and starts it listening, then builds the
 * secret store, the token storage over it and the client over that storage. Tests sign in through
 * the helpers, which have the simulator issue a token pair and hand it to the client, and can then
 * read back the requests the simulator recorded.
 */
#pragma once

// A simulated platform on loopback with a platform client pointed at it.

#include "core/outside_addresses.h"
#include "platform/secret_store.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "support/coro_test.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The ThingsboardError a platform call fails with (a test failure when it succeeds).
template <typename T> brenmor_client::ThingsboardError expectFailure(QCoro::Task<T> task)
{
    try {
        testsupport::runTask(std::move(task), std::chrono::seconds(10));
    } catch (const brenmor_client::ThingsboardError& e) {
        // Only this type is caught; any other exception leaves the helper and fails the calling
        // test.
        return e;
    }
    ADD_FAILURE() << "the call succeeded";
    // ADD_FAILURE does not end the function, so a default error is returned and the caller's
    // checks still run.
    return brenmor_client::ThingsboardError();
}

class SimClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        sim.loadFixture(parseJson(fixture.readAll()));
        ASSERT_TRUE(sim.listen());
        OutsideAddresses::setCurrent(sim.loopbackAddresses());
        secrets = std::make_shared<brenmor_client::MemorySecretStore>();
        storage = std::make_shared<brenmor_client::TokenStorage>(secrets);
        client = makeClient(sim.baseUrl());
    }

    std::unique_ptr<brenmor_client::ThingsboardClient> makeClient(
        const QString& baseUrl, brenmor_client::HttpTimeouts timeouts = {})
    {
        // Every client made here shares `storage` and counts into userLoadedCalls. The callback
        // captures this, so a client must not outlive the fixture.
        return std::make_unique<brenmor_client::ThingsboardClient>(
            [this] { ++userLoadedCalls; }, storage, brenmor_client::ThingsboardClientOptions {baseUrl, timeouts});
    }

    platformsim::PlatformSim::TokenPair signIn()
    {
        const auto pair = sim.signIn();
        testsupport::runTask(client->setUserFromJwtToken(pair.token, pair.refreshToken));
        return pair;
    }

    platformsim::PlatformSim::TokenPair signInExpired()
    {
        const auto pair = sim.signInExpired();
        testsupport::runTask(client->setUserFromJwtToken(pair.token, pair.refreshToken));
        return pair;
    }

    // The sent requests as "METHOD path".
    QStringList sentRequests() const
    {
        QStringList out;
        for (const auto& r : sim.requests()) {
            out << r.method + QLatin1Char(' ') + r.path;
        }
        return out;
    }

    QByteArray bearer(const QString& token) const { return "Bearer " + token.toUtf8(); }

    // Declared first, so it is destroyed last, after the client that talks to it.
    platformsim::PlatformSim sim;
    std::shared_ptr<brenmor_client::MemorySecretStore> secrets;
    std::shared_ptr<brenmor_client::TokenStorage> storage;
    std::unique_ptr<brenmor_client::ThingsboardClient> client;
    int userLoadedCalls = 0;
};
