/*
 * Loads a fixture into a loopback simulator, empties its device list and points a login service at
 * it, so a test decides which entities exist. The usual order is construct, signIn, add, then run
 * the code under test and read queries. The simulator's store and request log are the shared
 * state: add writes to the store, signIn clears the log, and queries counts entries in it.
 */
#pragma once

// A simulated platform on loopback holding the test's device entities, and a login
// service over it.

#include "core/outside_addresses.h"
#include "platform/secret_store.h"
#include "platform/tb_client_service.h"
#include "platform/token_storage.h"
#include "platform_sim.h"
#include "support/coro_test.h"

#include <nlohmann/json.hpp>

#include <QFile>

#include <memory>

// One device entity of the simulated platform; an attribute left none is not stored.
struct PlatformDevice {
    QString uuid;
    QString type = QStringLiteral("default");
    // An optional that holds a JSON null still counts as set and is stored; add skips only an
    // empty optional.
    std::optional<Json> deviceId;
    std::optional<Json> deviceName;
    std::optional<Json> model;
    std::optional<Json> active;
};

class SimulatedPlatform {
public:
    SimulatedPlatform()
    {
        QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
        fixture.open(QIODevice::ReadOnly);
        sim.loadFixture(parseJson(fixture.readAll()));
        // Replaces whatever devices the fixture brought, so a query finds just those that a test
        // adds.
        sim.store().devices() = Json::array();
        // Comes before the login service is built, because that service takes baseUrl in its
        // constructor. The result stays in listening for a test to check.
        listening = sim.listen();
        storage = std::make_shared<brenmor_client::TokenStorage>(std::make_shared<brenmor_client::MemorySecretStore>());
        login = std::make_unique<brenmor_client::TbClientService>(
            storage, brenmor_client::TbClientServiceOptions {sim.baseUrl(), {}});
    }

    void signIn()
    {
        const auto pair = sim.signIn();
        testsupport::runTask(login->loginFromToken(pair.token, pair.refreshToken));
        sim.clearRequests(); // the sign-in's own requests
    }

    void add(const PlatformDevice& d)
    {
        Json record = Json::object();
        record["id"] = Json {{"id", d.uuid.toStdString()}, {"entityType", "DEVICE"}};
        record["createdTime"] = 1735689600000;
        record["tenantId"] = Json {{"id", sim.store().tenantId().toStdString()}, {"entityType", "TENANT"}};
        record["name"] = "entity " + d.uuid.toStdString();
        record["type"] = d.type.toStdString();
        sim.store().devices().push_back(record);
        // Pointing at the optionals lets one loop serve all four keys: a device with just deviceId
        // set stores one attribute.
        const std::pair<const char*, const std::optional<Json>*> attributes[]
            = {{"deviceId", &d.deviceId}, {"deviceName", &d.deviceName}, {"model", &d.model}, {"active", &d.active}};
        for (const auto& [key, value] : attributes) {
            if (*value) {
                sim.store().setAttribute(
                    QStringLiteral("DEVICE"), d.uuid, QStringLiteral("CLIENT_SCOPE"), key, **value, 1735689600000);
            }
        }
    }

    // `count` devices "P000".."Pnnn" with their device ids.
    void addNumbered(int count)
    {
        for (int i = 0; i < count; ++i) {
            PlatformDevice d;
            // For i = 12 the uuid ends in 000000000012 and the device id is P012. Numbering
            // restarts at 0, so a second call repeats the same uuids.
            d.uuid = QStringLiteral("e0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            d.deviceId = Json(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
            add(d);
        }
    }

    int queries() const
    {
        const QString path = QStringLiteral("/api/entitiesQuery/find");
        return static_cast<int>(sim.requestsTo(QStringLiteral("POST"), path).size());
    }

    // Declared before login, so it is destroyed after the service that talks to it.
    platformsim::PlatformSim sim;
    bool listening = false;
    std::shared_ptr<brenmor_client::TokenStorage> storage;
    std::unique_ptr<brenmor_client::TbClientService> login;
};
