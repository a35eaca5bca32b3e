/*
 * Checks how device hotspots are picked out of a Wi-Fi scan by SSID. Recognising a device's SSID
 * and taking an id from it are separate steps: a name can be kept, and logged, without giving an
 * id. The batch case sends a whole scan through hotspotBatch and compares both the devices and the
 * log lines.
 */
#include "discovery/hotspot_name.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct SsidCase {
    const char* ssid;
    bool kept;
    std::optional<QString> id;
};

TEST(HotspotName, DeviceIdFromTheSsid)
{
    // Where an id is expected, it is what follows the last dash, in capitals and digits. The B of
    // the non-ASCII row is written \x42 because a plain B after \x84 would be read as another hex
    // digit.
    const std::vector<SsidCase> cases = {
        {"QDX-LM-7F3A", true, QStringLiteral("7F3A")},
        {"QDX-7F3A", true, QStringLiteral("7F3A")},
        {"QDX-7f3a", true, std::nullopt},
        {"QDX-", true, std::nullopt},
        {"QDX-AB_1", true, std::nullopt},
        {"QDX-A-", true, std::nullopt},
        {"QDX-AB 1", true, std::nullopt},
        {"QDX-\xc3\x84\x42", true, std::nullopt}, // a letter outside A-Z
        {"qdx-7F3A", false, std::nullopt},
        {"QDX7F3A", false, std::nullopt},
        {"HOME-7F3A", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const SsidCase& c : cases) {
        const QString ssid = QString::fromUtf8(c.ssid);
        EXPECT_EQ(isDeviceHotspot(ssid), c.kept) << c.ssid;
        EXPECT_EQ(hotspotDeviceId(ssid), c.id) << c.ssid;
    }
}

TEST(HotspotName, BatchKeepsValidIdsInScanOrderAndLogs)
{
    clearLogs();
    const QList<WifiAccessPoint> scan = {
        {QStringLiteral("Office"), {}, 80, 2412},
        {QStringLiteral("QDX-LM-7F3A"), {}, 60, 2437},
        {QStringLiteral("QDX-bad"), {}, 50, 2437},
        {QStringLiteral("QDX-00AA"), {}, 40, 5180},
    };
    const QList<DiscoveredDevice> batch = hotspotBatch(scan);
    ASSERT_EQ(batch.size(), 2);
    // 00AA would sort first, so this order shows that the devices are not rearranged.
    EXPECT_EQ(batch[0].id, QStringLiteral("7F3A"));
    EXPECT_EQ(batch[1].id, QStringLiteral("00AA"));
    EXPECT_FALSE(batch[0].name || batch[0].ipAddress || batch[0].port || batch[0].model || batch[0].entityUuid);

    QStringList lines;
    for (const LogMessage& m : AppLog::historyLogs()) {
        lines << m.message;
        EXPECT_EQ(m.level, LogLevel::debug);
    }
    EXPECT_EQ(lines,
        QStringList({QStringLiteral("QDX hotspot: ssid=QDX-LM-7F3A"), QStringLiteral("QDX hotspot: ssid=QDX-bad"),
            QStringLiteral("QDX hotspot: ssid=QDX-00AA")}));

    clearLogs();
    EXPECT_TRUE(hotspotBatch({{QStringLiteral("qdx-7F3A"), {}, 1, 1}}).isEmpty());
    ASSERT_EQ(AppLog::historyLogs().size(), 1);
    EXPECT_EQ(AppLog::historyLogs().first().message, QStringLiteral("no QDX- hotspot found"));
    clearLogs();
}

} // namespace
