/*
 * Gives the state holder tests a local world of their own. SetUp points the outside addresses at
 * this machine and starts a simulated device; a test then saves that device, opens a session on it
 * and can record the states a holder publishes. TearDown stops the device and closes the
 * databases, and only after that do the temporary folders go. The addresses and the device
 * resolution are shared by the whole process, so each SetUp sets them afresh.
 */
#pragma once

// Fresh folders, loopback addresses and a simulated device for the state holders;
// every database handle a test opened is closed before its folders go.

#include "core/log.h"
#include "core/outside_addresses.h"
#include "device/wy_api_client.h"
#include "model/scale_converter.h"
#include "state/device_session.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "support/coro_test.h"
#include "support/log_lines.h"
#include "support/simulated_device.h"
#include "support/temp_app_dirs.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using testsupport::logged;
using testsupport::logLines;

// GoogleTest finds this by the argument's type, so it must stand in QString's namespace, the
// global one. Failed checks then show readable text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Every state a holder publishes, in order.
template <typename Holder, typename State> class StateRecorder {
public:
    explicit StateRecorder(Holder& holder)
    {
        // m_context ties the connection to the recorder: when the recorder goes, no further state
        // is delivered to it.
        QObject::connect(&holder, &Holder::stateChanged, &m_context, [this](const State& s) { states.append(s); });
    }
    QList<State> states;

private:
    // Declared after states and so destroyed before it, which ends the connection while the list
    // still exists.
    QObject m_context;
};

// Device session options with short waits for the connection manager's checks.
inline DeviceSessionOptions shortSessionWaits()
{
    DeviceSessionOptions o;
    o.connection.heartbeatInterval = std::chrono::milliseconds(300);
    o.connection.localConnectTimeout = std::chrono::seconds(2);
    o.connection.deviceChannel.openTimeout = std::chrono::seconds(2);
    o.connection.deviceChannel.probeConnectTimeout = std::chrono::seconds(2);
    return o;
}

class StateTest : public ::testing::Test {
protected:
    static constexpr const char* kDeviceId = "WY-M4R-0001";

    void SetUp() override
    {
        clearLogs();
        OutsideAddresses loopback;
        loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
        loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
        loopback.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
        loopback.updateHost = QStringLiteral("http://127.0.0.1:9");
        OutsideAddresses::setCurrent(loopback);
        ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
        device = testsupport::startQuietDevice(deviceId(), model());
        // A fatal failure in SetUp keeps the test body from running without a device.
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override
    {
        device.reset();
        testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
        clearLogs();
        ScaleConverter::setDeviceResolution(QSizeF(3840, 2160));
    }

    // Called from SetUp, not from a constructor, so a derived fixture can choose another model.
    virtual QString model() const { return QStringLiteral("M4R"); }

    QString deviceId() const { return QString::fromLatin1(kDeviceId); }

    // The device's row in "main.db" with the simulator's address.
    void saveDevice(std::optional<QString> entityId = std::nullopt)
    {
        WyDeviceRepository::SaveOptions at;
        at.ipAddress = QStringLiteral("127.0.0.1");
        at.port = device->port();
        testsupport::runTask(WyDeviceRepository(DatabaseWorker::instance())
                                 .saveDevice(deviceId(), entityId, QStringLiteral("Bridge"), true, true, at));
    }

    // Points the device gateway at the simulator, saves the device and opens its
    // session, initialised.
    std::unique_ptr<DeviceSession> openSession(WyApiClient& api, const DeviceSessionOptions& options)
    {
        // Starts from the current addresses, so only the port changes.
        OutsideAddresses loopback = OutsideAddresses::current();
        loopback.deviceGatewayPort = device->port();
        OutsideAddresses::setCurrent(loopback);
        saveDevice();
        auto session = std::make_unique<DeviceSession>(deviceId(), api, DatabaseWorker::instance(), options);
        testsupport::runTask(session->initializeDevice());
        return session;
    }

    // Declared before the device, so the folders are removed last.
    testsupport::TempAppDirs dirs;
    std::unique_ptr<devicesim::DeviceSimulator> device;
};
