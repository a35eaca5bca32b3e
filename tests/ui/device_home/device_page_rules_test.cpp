// The device page's rules: where it connects, which link changes it announces, when the
// device clock is good, and the sub-pages by key.
#include "app/l10n/app_localizer.h"
#include "core/outside_addresses.h"
#include "ui/device_home/device_page_rules.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

WebSocketState stateOf(WebSocketPhase phase, std::optional<QString> error = std::nullopt)
{
    return WebSocketState {phase, std::move(error)};
}

} // namespace

TEST(DevicePageRulesTest, AddressIsTheSavedOneElseTheGateway)
{
    const OutsideAddresses before = OutsideAddresses::current();
    OutsideAddresses loopback;
    loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
    loopback.deviceGatewayPort = 4567;
    OutsideAddresses::setCurrent(loopback);
    EXPECT_EQ(deviceAddressOf(std::nullopt), std::make_pair(QStringLiteral("127.0.0.1"), 4567));
    Device saved;
    EXPECT_EQ(deviceAddressOf(saved), std::make_pair(QStringLiteral("127.0.0.1"), 4567)) << "no address saved";
    saved.ipAddress = QStringLiteral("127.0.0.23");
    saved.port = 8080;
    EXPECT_EQ(deviceAddressOf(saved), std::make_pair(QStringLiteral("127.0.0.23"), 8080));
    saved.port = 70000;
    EXPECT_EQ(deviceAddressOf(saved).second, 4567) << "a port that cannot be one";
    OutsideAddresses::setCurrent(before);
}

TEST(DevicePageRulesTest, BannersOnlyForChangesAfterTheQuietPeriod)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    const qint64 opened = 1'000'000;
    ConnectionAnnouncer announcer(opened, stateOf(WebSocketPhase::disconnected), 5000ms);
    // Within the first 5,000 ms nothing is announced, but the state still counts as
    // the previous one.
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connecting), opened + 100), std::nullopt);
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connected), opened + 5000), std::nullopt);
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connected), opened + 5001), std::nullopt)
        << "same phase, same error";
    const auto disconnected = announcer.onState(stateOf(WebSocketPhase::disconnected), opened + 5001);
    ASSERT_TRUE(disconnected);
    EXPECT_EQ(*disconnected,
        (ConnectionBanner {QStringLiteral("WebSocket disconnected"), ConnectionBanner::Theme::warning, 1200ms}));
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connecting), opened + 6000), std::nullopt)
        << "connecting has no banner";
    const auto connected = announcer.onState(stateOf(WebSocketPhase::connected), opened + 7000);
    ASSERT_TRUE(connected);
    EXPECT_EQ(*connected,
        (ConnectionBanner {QStringLiteral("WebSocket connected"), ConnectionBanner::Theme::success, 1200ms}));
    const auto error = announcer.onState(stateOf(WebSocketPhase::error, QStringLiteral("refused")), opened + 8000);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, (ConnectionBanner {QStringLiteral("WebSocket error"), ConnectionBanner::Theme::error, 3000ms}));
    EXPECT_TRUE(announcer.onState(stateOf(WebSocketPhase::error, QStringLiteral("timed out")), opened + 9000))
        << "another error text";
    EXPECT_FALSE(announcer.onState(stateOf(WebSocketPhase::error, QStringLiteral("timed out")), opened + 9500));
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

TEST(DevicePageRulesTest, ClockIsGoodWithinTwoMinutesEitherWay)
{
    const qint64 now = 1'700'000'000'000;
    struct Case {
        qint64 drift;
        bool good;
    };
    for (const Case c : {Case {0, true}, Case {120'000, true}, Case {-120'000, true}, Case {120'001, false},
             Case {-120'001, false}, Case {-now, false}}) {
        EXPECT_EQ(clockDriftAcceptable(now + c.drift, now), c.good) << c.drift;
    }
}

TEST(DevicePageRulesTest, SubPagesByKey)
{
    EXPECT_EQ(subPageForKey(QStringLiteral("targetManage")), DeviceSubPage::targetManage);
    EXPECT_EQ(subPageForKey(QStringLiteral("fusionManage")), DeviceSubPage::fusionManage);
    EXPECT_EQ(subPageForKey(QStringLiteral("otaUpdate")), DeviceSubPage::otaUpdate);
    EXPECT_EQ(subPageForKey(QStringLiteral("viewImage")), DeviceSubPage::viewImage);
    EXPECT_EQ(subPageForKey(QStringLiteral("log")), DeviceSubPage::empty);
    EXPECT_EQ(subPageForKey(QStringLiteral("ViewImage")), DeviceSubPage::empty);
}
