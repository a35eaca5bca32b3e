#pragma once

// The projects area over the simulated platform on loopback: the demo fixture with the
// project seed merged in, and a login service signed in as the demo user.

#include "core/log.h"
#include "platform/sim_client_fixture.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform_sim.h"
#include "support/coro_test.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <memory>

namespace projectstest {

inline const QString kTunnel = QStringLiteral("a1000000-0000-4000-8000-000000000002");
inline const QString kDam = QStringLiteral("a1000000-0000-4000-8000-000000000003");
inline const QString kSlope = QStringLiteral("a1000000-0000-4000-8000-000000000004");
inline const QString kPortalCamera = QStringLiteral("d2000000-0000-4000-8000-000000000001");
inline const QString kRingCamera = QStringLiteral("d2000000-0000-4000-8000-000000000002");
inline const QString kPlainDevice = QStringLiteral("d2000000-0000-4000-8000-000000000004");
inline const QString kGateCamera = QStringLiteral("d2000000-0000-4000-8000-000000000021");
inline const QString kPortalEast = QStringLiteral("a2000000-0000-4000-8000-000000000011");
inline const QString kPortalWest = QStringLiteral("a2000000-0000-4000-8000-000000000012");
inline const QString kShaft = QStringLiteral("a2000000-0000-4000-8000-000000000014");

class ProjectsSimTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        QFile seed(QStringLiteral(WY_PLATFORM_SIM_PROJECT_SEED));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        sim.mergeFixture(parseJson(seed.readAll()));
        login = std::make_unique<brenmor_client::TbClientService>(
            storage, brenmor_client::TbClientServiceOptions {sim.baseUrl(), {}});
        signInAs({});
        sim.clearRequests();
        clearLogs();
    }

    void TearDown() override
    {
        testsupport::spinEventLoop(std::chrono::milliseconds(10));
        login.reset();
        SimClientTest::TearDown();
    }

    // A fixture user (e-mail; empty: the demo user, a platform administrator).
    void signInAs(const QString& user)
    {
        const auto pair = sim.signIn(user);
        testsupport::runTask(login->loginFromToken(pair.token, pair.refreshToken));
        ASSERT_TRUE(login->authenticated());
        testsupport::runTask(login->syncCurrentUser(true));
    }

    brenmor_client::ThingsboardClient& platform() { return login->client(); }

    // "METHOD path" of the requests sent since the last clear, without the reads.
    QStringList writes() const
    {
        QStringList out;
        for (const auto& r : sim.requests()) {
            if (r.method != QLatin1String("GET")) {
                out << r.method + QLatin1Char(' ') + r.path;
            }
        }
        return out;
    }

    static bool logged(const QString& text)
    {
        for (const LogMessage& m : AppLog::historyLogs()) {
            if (m.message.contains(text)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<brenmor_client::TbClientService> login;
};

} // namespace projectstest
