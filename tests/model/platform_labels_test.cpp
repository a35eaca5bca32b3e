/*
 * Checks the lookup of display labels from platform codes in several languages, and the way back
 * from a stored value to a code. An unlisted code comes back as it was given, so it shows as raw
 * text and not as a blank.
 */
#include "model/platform_labels.h"

#include "model_test_util.h"

namespace {

TEST(PlatformLabelsTest, AlarmSeverityLabels)
{
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::en, QStringLiteral("INDETERMINATE")), QStringLiteral("Info"));
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::zhCN, QStringLiteral("CRITICAL")), QStringLiteral("危险"));
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::zhHK, QStringLiteral("CRITICAL")), QStringLiteral("危險"));
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::ru, QStringLiteral("MINOR")), QStringLiteral("Незначительная"));
    // Codes match by exact case, so lowercase "critical" counts as unlisted, just like FATAL.
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::zhCN, QStringLiteral("critical")), QStringLiteral("critical"));
    EXPECT_EQ(alarmSeverityLabel(AppLanguage::en, QStringLiteral("FATAL")), QStringLiteral("FATAL"));
    // A label equal to its code would mean the fallback was taken, so inequality shows that each
    // listed severity has an English entry.
    for (const QString& code : alarmSeverityCodes()) {
        EXPECT_NE(alarmSeverityLabel(AppLanguage::en, code), code);
    }
}

TEST(PlatformLabelsTest, MonitoringTypeLabels)
{
    EXPECT_EQ(monitoringTypeCodes().size(), 13);
    EXPECT_EQ(monitoringTypeCodes().first(), QStringLiteral("FOUNDATION_PIT"));
    EXPECT_EQ(monitoringTypeCodes().last(), QStringLiteral("CUSTOM"));
    EXPECT_EQ(
        monitoringTypeLabel(AppLanguage::en, QStringLiteral("SETTLEMENT")), QStringLiteral("Building Settlement"));
    EXPECT_EQ(monitoringTypeLabel(AppLanguage::zhHK, QStringLiteral("BRIDGE")), QStringLiteral("橋樑"));
    EXPECT_EQ(monitoringTypeLabel(AppLanguage::ru, QStringLiteral("ANCIENT_BUILDING")),
        QStringLiteral("Историческое здание"));
    EXPECT_EQ(monitoringTypeLabel(AppLanguage::en, QStringLiteral("RIVER")), QStringLiteral("RIVER"));
    // With no code there is nothing to fall back to, so the label is empty.
    EXPECT_EQ(monitoringTypeLabel(AppLanguage::en, std::nullopt), QString());
}

TEST(PlatformLabelsTest, StoredMonitoringType)
{
    // Outer blanks are removed before matching, so " 大壩 " gives DAM. Simplified and traditional
    // Chinese names map to codes; the English and Russian names tried here pass through unchanged,
    // and blank text gives no code.
    const struct {
        std::optional<QString> stored;
        std::optional<QString> code;
    } cases[] = {
        {QStringLiteral(" 大壩 "), QStringLiteral("DAM")},
        {QStringLiteral("大坝"), QStringLiteral("DAM")},
        {QStringLiteral("塔类"), QStringLiteral("TOWER")},
        {QStringLiteral("TUNNEL"), QStringLiteral("TUNNEL")},
        {QStringLiteral("Dam"), QStringLiteral("Dam")},
        {QStringLiteral("Дамба"), QStringLiteral("Дамба")},
        {QStringLiteral("  river "), QStringLiteral("river")},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitoringTypeCodeFromStoredValue(c.stored), c.code) << c.stored.value_or("<none>").toStdString();
    }
}

} // namespace
