#pragma once

// A test whose MQTT gateway hosts are loopback addresses (the new gateway 127.0.0.1, the
// old one 127.0.0.2); the addresses held before come back after it.

#include "core/outside_addresses.h"

#include <gtest/gtest.h>

namespace testsupport {

class LoopbackGatewaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = OutsideAddresses::current();
        OutsideAddresses gateways = m_saved;
        gateways.mqttGatewayHost = QStringLiteral("127.0.0.1");
        gateways.mqttLegacyGatewayHost = QStringLiteral("127.0.0.2");
        OutsideAddresses::setCurrent(gateways);
    }
    void TearDown() override { OutsideAddresses::setCurrent(m_saved); }

private:
    OutsideAddresses m_saved;
};

} // namespace testsupport
