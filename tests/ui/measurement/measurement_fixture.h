#pragma once

// The device page's test fixture with a simulated platform beside it and a platform
// login service that can sign in there (support/device_page_platform_fixture.h).

#include "support/device_page_platform_fixture.h"

class MeasurementTest : public testsupport::DevicePagePlatformTest {
protected:
    // The platform's requests to the device's attributes or time series.
    std::vector<platformsim::SimRequest> platformRequests(const char* method, const QString& tail) const
    {
        return platform.requestsTo(QString::fromLatin1(method),
            QStringLiteral("/api/plugins/telemetry/DEVICE/") + QString::fromLatin1(kEntityId) + tail);
    }
};
