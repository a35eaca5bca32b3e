// The device page's rules: which link changes it announces and the sub-pages by key.
#include "app/l10n/app_localizer.h"
#include "ui/device_home/logic/device_page_rules.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Feeds made-up link states and times to ConnectionAnnouncer and compares the banners it returns,
// then checks how keys map to sub-pages. The times are plain millisecond numbers handed in with
// each state, so nothing waits and the edges can be hit exactly. The announcer remembers the
// previous state, so the order of the calls matters: each expectation depends on those before it.
WebSocketState stateOf(WebSocketPhase phase, std::optional<QString> error = std::nullopt)
{
    return WebSocketState {phase, std::move(error)};
}

} // namespace

TEST(DevicePageRulesTest, BannersOnlyForChangesAfterTheQuietPeriod)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    const qint64 opened = 1'000'000;
    ConnectionAnnouncer announcer(opened, stateOf(WebSocketPhase::disconnected), 5000ms);
    // Within the first 5,000 ms nothing is announced, but the state still counts as
    // the previous one.
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connecting), opened + 100), std::nullopt);
    // Exactly 5,000 ms still belongs to the quiet period. One millisecond later a banner is
    // possible, but the unchanged connected state gives none.
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connected), opened + 5000), std::nullopt);
    EXPECT_EQ(announcer.onState(stateOf(WebSocketPhase::connected), opened + 5001), std::nullopt)
        << "same phase, same error";
    // The same moment as the call above, now with another phase: the change alone brings the
    // banner.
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
    // A change is a different phase or a different error text, so "refused" to "timed out" is
    // announced, and "timed out" repeated is not.
    EXPECT_TRUE(announcer.onState(stateOf(WebSocketPhase::error, QStringLiteral("timed out")), opened + 9000))
        << "another error text";
    EXPECT_FALSE(announcer.onState(stateOf(WebSocketPhase::error, QStringLiteral("timed out")), opened + 9500));
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

TEST(DevicePageRulesTest, SubPagesByKey)
{
    EXPECT_EQ(subPageForKey(QStringLiteral("targetManage")), DeviceSubPage::targetManage);
    EXPECT_EQ(subPageForKey(QStringLiteral("fusionManage")), DeviceSubPage::fusionManage);
    EXPECT_EQ(subPageForKey(QStringLiteral("otaUpdate")), DeviceSubPage::otaUpdate);
    EXPECT_EQ(subPageForKey(QStringLiteral("viewImage")), DeviceSubPage::viewImage);
    EXPECT_EQ(subPageForKey(QStringLiteral("log")), DeviceSubPage::empty);
    // Keys are matched with their case: a capital V already makes the key unknown.
    EXPECT_EQ(subPageForKey(QStringLiteral("ViewImage")), DeviceSubPage::empty);
}
