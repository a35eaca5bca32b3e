// The colour roles: each has a light and a dark value, and the lookup answers the value
// of the theme in force.
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <gtest/gtest.h>

TEST(KitColorsTest, everyRoleAndPaletteEntryHasALightAndADarkValue)
{
    // A value left out of the table is zero: fully transparent, drawing nothing.
    for (std::size_t i = 0; i < kKitColorRoles.size(); ++i) {
        const auto role = static_cast<KitColor>(i);
        const KitColorValues& values = kKitColorRoles[i].values;
        EXPECT_GT(qAlpha(values.light), 0) << "role " << i;
        EXPECT_GT(qAlpha(values.dark), 0) << "role " << i;
        EXPECT_EQ(kitColor(role, false).rgba(), values.light) << "role " << i;
        EXPECT_EQ(kitColor(role, true).rgba(), values.dark) << "role " << i;
    }
    for (KitPalette palette : {KitPalette::loadingCircles, KitPalette::splashLetter, KitPalette::pointLines}) {
        const std::span<const KitColorValues> entries = kitPalette(palette);
        ASSERT_FALSE(entries.empty());
        for (const KitColorValues& values : entries) {
            EXPECT_GT(qAlpha(values.light), 0);
            EXPECT_GT(qAlpha(values.dark), 0);
        }
        EXPECT_EQ(kitPaletteColor(palette, entries.size() + 1, true), kitPaletteColor(palette, 1, true))
            << "positions wrap round";
    }
}

TEST(KitColorsTest, theLookupAnswersForTheThemeInForce)
{
    KitStyle dark;
    dark.dark = true;
    KitResources::instance().setStyle(dark);
    EXPECT_EQ(kitColor(KitColor::noteText), QColor::fromRgba(0xFFABABAB));
    KitResources::instance().setStyle(KitStyle {});
    EXPECT_EQ(kitColor(KitColor::noteText), QColor::fromRgba(0xFF757575));
}
