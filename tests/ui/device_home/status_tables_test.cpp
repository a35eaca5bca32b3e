// Run-state, signal, connection and cloud indicator tables of the device app bar.
#include "app/device_page/device_status_view_model.h"
#include "app/device_page/home_indicators.h"
#include "app/l10n/app_localizer.h"

#include <gtest/gtest.h>

namespace {

// Checks the lookup functions behind the app bar's indicators: each test feeds a state or text in
// and compares the icon, level or label that comes out. The functions take their input as
// arguments, and the one thing they share is the application's language. The fixture sets English
// before each test and puts Chinese back afterwards. Tests that switch the language halfway
// therefore need no clean-up of their own, even when an assertion ends them early.
class StatusTablesTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizer::instance().setLanguage(Language::en_US); }
    void TearDown() override { AppLocalizer::instance().setLanguage(Language::zh_CN); }
};

} // namespace

TEST_F(StatusTablesTest, everyRunStateHasItsEntryAndUnknownStatesShowIdle)
{
    struct Case {
        WyDeviceStatus status;
        HomeIcon icon;
        const char* label;
    };
    // The order matters: besides looking each state up, the loop compares row i with entry i of
    // getStatusList().
    const Case cases[] = {
        {WyDeviceStatus::idle, HomeIcon::pauseCircle, "Idle"},
        {WyDeviceStatus::initializing, HomeIcon::sync, "Initializing"},
        {WyDeviceStatus::testing, HomeIcon::flask, "Testing"},
        {WyDeviceStatus::measuring, HomeIcon::monitorHeart, "Measuring"},
        {WyDeviceStatus::accuracyCalibration, HomeIcon::buildCircle, "Calibrating"},
    };
    const QList<StatusItem> list = getStatusList();
    // Stops here if the length is wrong, since list.at() below must not be called past the end.
    ASSERT_EQ(list.size(), 5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const StatusItem item = findStatusItem(cases[i].status);
        EXPECT_EQ(item.status, cases[i].status);
        EXPECT_EQ(item.icon, cases[i].icon);
        EXPECT_EQ(item.label, QString::fromLatin1(cases[i].label));
        EXPECT_EQ(list.at(static_cast<qsizetype>(i)), item) << "table order";
    }
    // 42 matches no enumerator, as a state unknown to the table would; the lookup answers with the
    // idle entry instead of failing.
    EXPECT_EQ(findStatusItem(static_cast<WyDeviceStatus>(42)).status, WyDeviceStatus::idle);

    AppLocalizer::instance().setLanguage(Language::zh_HK);
    // The label changes with the language although the same state was looked up before, so the
    // texts must be resolved when asked for and not kept from the first call.
    EXPECT_EQ(findStatusItem(WyDeviceStatus::measuring).label, QStringLiteral("測量中"));
}

TEST_F(StatusTablesTest, signalTextsGiveLevelsAndUnreadableTextsNoIndicator)
{
    // The levels change between 33 and 34 and between 67 and 68. Numbers outside the usual span
    // still count: 1000 gives 2 and -40 gives 0. The whole text has to be an integer that fits, so
    // "12.5" is not rounded and the twenty-digit number is refused. No value means no indicator,
    // which differs from level 0.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0},
        {"33", 0},
        {"34", 1},
        {"67", 1},
        {"68", 2},
        {"1000", 2},
        {"-5", 0},
        {"-40", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, level] : cases) {
        EXPECT_EQ(signalLevelOf(QString::fromLatin1(text)), level) << text;
    }
    const QList<SignalQualityItem> signal = getSignalQualityList();
    // One entry for each of the levels 0 to 2, so a level can serve as the index.
    ASSERT_EQ(signal.size(), 3);
    EXPECT_EQ(signal.at(0).label, QStringLiteral("4G Signal Quality - Low"));
    EXPECT_EQ(signal.at(1).label, QStringLiteral("4G Signal Quality - Medium"));
    EXPECT_EQ(signal.at(2).icon, HomeIcon::signalBars3);
}

TEST_F(StatusTablesTest, connectionLabelsNameTheLinkInUse)
{
    EXPECT_EQ(connectionTooltip(ConnectionPhase::connected, LinkInUse::device),
        QStringLiteral("Connected to device (Local Network)"));
    // While connecting, the link reads as disconnected.
    EXPECT_EQ(connectionTooltip(ConnectionPhase::connecting, LinkInUse::disconnected),
        QStringLiteral("Connecting to device (Not Connected)"));
    EXPECT_EQ(ConnectionStatus::fromPhase(ConnectionPhase::error).label, QStringLiteral("Error"));
    EXPECT_EQ(ConnectionStatus::fromPhase(ConnectionPhase::disconnected).icon, HomeIcon::linkOff);
    EXPECT_EQ(connectionDialogText(ConnectionPhase::connected, LinkInUse::platform),
        QStringLiteral("Connected to device (Cloud Platform)"));

    // In English the tooltip and the dialog text read the same. Chinese tells them apart: the
    // dialog uses full-width brackets without a space, the tooltip half-width ones after a space.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    EXPECT_EQ(connectionDialogText(ConnectionPhase::connected, LinkInUse::platform),
        QStringLiteral("已连接到设备（云平台）"));
    EXPECT_EQ(
        connectionTooltip(ConnectionPhase::connected, LinkInUse::platform), QStringLiteral("已连接到设备 (云平台)"));
    AppLocalizer::instance().setLanguage(Language::zh_HK);
    EXPECT_EQ(connectionDialogText(ConnectionPhase::disconnected, LinkInUse::disconnected),
        QStringLiteral("無法連接到設備（未連接）"));
}

TEST_F(StatusTablesTest, cloudButtonFollowsTheLinkAndTheLastReads)
{
    struct Case {
        LinkInUse link;
        // In order: first slot, second slot, loading, failed. An empty slot means nothing was ever
        // read for it, which is not the same as false.
        CloudFields fields;
        HomeIcon icon;
        const char* tooltip;
    };
    // The link decides first; the fields matter for a direct device link alone. There, loading
    // shows only while both slots are empty, and it wins over an earlier failure. One connected
    // slot is enough for "Connected", even with the other empty and a read running. Once something
    // has been read, a failure adds a note to the tooltip and leaves the icon alone. Empty slots
    // with neither flag set read as disconnected.
    const Case cases[] = {
        // No link: unknown whatever was read.
        {LinkInUse::disconnected, {true, true, false, false}, HomeIcon::cloud, "Cloud: Unknown"},
        // Through the platform: connected whatever the device said.
        {LinkInUse::platform, {false, false, false, true}, HomeIcon::cloudDone, "Cloud: Connected"},
        {LinkInUse::device, {std::nullopt, std::nullopt, true, false}, HomeIcon::cloudSync, "Cloud: Loading"},
        {LinkInUse::device, {std::nullopt, std::nullopt, true, true}, HomeIcon::cloudSync, "Cloud: Loading"},
        {LinkInUse::device, {std::nullopt, std::nullopt, false, true}, HomeIcon::cloud,
            "Cloud: Unknown (failed to load)"},
        {LinkInUse::device, {false, true, false, false}, HomeIcon::cloudDone, "Cloud: Connected"},
        {LinkInUse::device, {true, std::nullopt, true, false}, HomeIcon::cloudDone, "Cloud: Connected"},
        {LinkInUse::device, {false, false, false, false}, HomeIcon::cloudOff, "Cloud: Disconnected"},
        {LinkInUse::device, {std::nullopt, std::nullopt, false, false}, HomeIcon::cloudOff, "Cloud: Disconnected"},
        // A failed refresh after a good read keeps the last state.
        {LinkInUse::device, {true, false, false, true}, HomeIcon::cloudDone, "Cloud: Connected (refresh failed)"},
        {LinkInUse::device, {false, false, true, true}, HomeIcon::cloudOff, "Cloud: Disconnected (refresh failed)"},
    };
    for (const Case& c : cases) {
        const CloudIndicator look = cloudIndicator(c.link, c.fields);
        EXPECT_EQ(look.icon, c.icon) << c.tooltip;
        EXPECT_EQ(look.tooltip, QString::fromLatin1(c.tooltip));
    }
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    // The note about the failed refresh is translated together with the state, including its
    // brackets.
    EXPECT_EQ(cloudIndicator(LinkInUse::device, {true, false, false, true}).tooltip,
        QStringLiteral("云端：已连接（刷新失败）"));
}
