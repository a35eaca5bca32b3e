// The settings panels and pages that close while the device or the platform has not
// answered their calls: the calls end with them (the replies aborted, the coroutines
// resumed and freed).

#include "settings_fixture.h"

#include "platform/thingsboard_client.h"
#include "support/page_close.h"
#include "ui/device_settings/cloud_connection_settings.h"
#include "ui/device_settings/ota_update_page.h"
#include "ui/device_settings/setting_camera.h"
#include "ui/device_settings/setting_config.h"
#include "ui/device_settings/setting_network.h"
#include "ui/device_settings/setting_pwm.h"
#include "ui/device_settings/setting_time.h"
#include "ui/device_settings/setting_wifi.h"

#include <QPointer>

#include <functional>

using testsupport::repliesEnd;
using testsupport::repliesOf;

namespace {

// Deletes a settings view while one of its requests is still unanswered and checks that the
// client's outstanding replies end with it. The panel test walks a table of views and keeps the
// device silent for the first request of each; the page test holds back the simulated platform
// instead. Both wait until the request has arrived and confirm that a reply is open before they
// delete the view, since a view deleted earlier would prove nothing about a pending call.
class SettingsCloseTest : public SettingsTest {
protected:
    // Whether the device was asked: an RPC method, or a path for plain requests.
    bool asked(const QString& what) const
    {
        for (const devicesim::DeviceSimRequest& r : device->requests()) {
            if (r.rpcMethod == what || r.path == what) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(SettingsCloseTest, APanelThatClosesEndsTheDeviceCallsItWaitsFor)
{
    const DeviceScope scope = openDevice();
    struct Panel {
        const char* name;
        QString first; // what it asks for on opening
        std::function<QWidget*()> open;
    };
    const QList<Panel> panels = {
        {"camera", "getAttribute", [&] { return new SettingCamera(scope, 1, {}); }},
        {"network", "getNetConfig", [&] { return new SettingNetwork(scope); }},
        {"fill lights", "getInfraRedPWM", [&] { return new SettingPwm(scope, {}); }},
        {"time", "getSysTime", [&] { return new SettingTime(scope); }},
        {"Wi-Fi", "getWifi", [&] { return new SettingWifi(scope); }},
        {"device profile", "/api/device_profile", [&] { return new SettingConfig(scope); }},
        {"cloud uplinks", "/api/config/cloud", [&] { return new CloudConnectionSettings(api, true, 1h); }},
    };
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        devicesim::DeviceSimFaults silent;
        silent.noAnswer = true;
        silent.onlyMethods = {panel.first};
        device->faults() = silent;
        // openDevice() has already read getAttribute, so without this the camera row would pass
        // asked() before its panel had sent anything.
        device->clearRequests();
        QPointer<QWidget> open = show(panel.open());
        ASSERT_TRUE(waitUntil([&] { return asked(panel.first); }));
        EXPECT_GT(repliesOf(&api), 0);
        // The view is a child of the window, and deleting it here takes it out of the window's
        // children, so teardown does not delete it a second time.
        delete open.data();
        EXPECT_TRUE(repliesEnd(&api)) << repliesOf(&api) << " replies left";
        device->faults() = {};
    }
}

TEST_F(SettingsCloseTest, TheUpdatePageThatClosesEndsThePlatformCallItWaitsFor)
{
    saveWithEntity(QString::fromLatin1(kEntityId));
    signIn();
    const DeviceScope scope = openDevice();
    // Replies left over from the sign-in would satisfy the count below even if the page had asked
    // for nothing.
    ASSERT_TRUE(repliesEnd(&service->client())) << "the sign-in's own reads are over";
    platform.http().clearRequests();
    // A delay this long keeps the page's request open until the page is deleted.
    platform.http().setRequestDelay(3'600'000);
    QPointer<QWidget> page = show(new OtaUpdatePage(scope, 50ms));
    ASSERT_TRUE(waitUntil([&] { return !platform.http().requests().empty(); }));
    EXPECT_GT(repliesOf(&service->client()), 0);
    delete page.data();
    EXPECT_TRUE(repliesEnd(&service->client())) << repliesOf(&service->client()) << " replies left";
    platform.http().setRequestDelay(0);
}

} // namespace
