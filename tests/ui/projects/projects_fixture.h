#pragma once

// The projects area over the simulated platform on loopback: the demo fixture with the
// project seed merged in, and a login service signed in as the demo user (the pages'
// platform fixture, support/platform_pages_fixture.h).

#include "core/log.h"
#include "platform/thingsboard_client.h"
#include "platform_sim.h"
#include "support/coro_test.h"
#include "support/platform_pages_fixture.h"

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

class ProjectsSimTest : public testsupport::PlatformPagesTest {
protected:
    void SetUp() override
    {
        PlatformPagesTest::SetUp();
        QFile seed(QStringLiteral(WY_PLATFORM_SIM_PROJECT_SEED));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        sim.mergeFixture(parseJson(seed.readAll()));
        signInAs({});
        sim.clearRequests();
        clearLogs();
    }

    void TearDown() override
    {
        testsupport::spinEventLoop(std::chrono::milliseconds(10));
        PlatformPagesTest::TearDown();
    }

    // A fixture user (e-mail; empty: the demo user, a platform administrator), with the
    // current user read.
    void signInAs(const QString& user)
    {
        ASSERT_NO_FATAL_FAILURE(PlatformPagesTest::signInAs(user));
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
};

} // namespace projectstest
