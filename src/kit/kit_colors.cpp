/*
 * Finds a colour by role or by palette position and picks its light or dark value. The overloads
 * without a theme flag read it from the kit style and pass it on to those that take one.
 */
#include "kit/kit_colors.h"

#include "kit/kit_resources.h"

namespace {

// kitColor() uses the role's number as the table index, so order matters. A forgotten entry leaves
// a zeroed one at the end of the array, whose role 0 does not match its index, and the build
// stops.
constexpr bool inRoleOrder()
{
    for (std::size_t i = 0; i < kKitColorRoles.size(); ++i) {
        if (static_cast<std::size_t>(kKitColorRoles[i].role) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inRoleOrder(), "kKitColorRoles lists every role once, in the order of KitColor");

QColor pick(const KitColorValues& values, bool dark)
{
    return QColor::fromRgba(dark ? values.dark : values.light);
}

} // namespace

QColor kitColor(KitColor role, bool dark)
{
    return pick(kKitColorRoles.at(static_cast<std::size_t>(role)).values, dark);
}

QColor kitColor(KitColor role)
{
    return kitColor(role, KitResources::style().dark);
}

std::span<const KitColorValues> kitPalette(KitPalette palette)
{
    switch (palette) {
    case KitPalette::loadingCircles:
        return kLoadingCircles;
    case KitPalette::pointLines:
        return kPointLines;
    case KitPalette::splashLetter:
        break;
    }
    return kSplashLetter;
}

QColor kitPaletteColor(KitPalette palette, std::size_t index, bool dark)
{
    const std::span<const KitColorValues> entries = kitPalette(palette);
    // The remainder wraps the position: with five loading circles, index 7 gives entry 2. No
    // palette is empty, so the divisor is never 0.
    return pick(entries[index % entries.size()], dark);
}

QColor kitPaletteColor(KitPalette palette, std::size_t index)
{
    return kitPaletteColor(palette, index, KitResources::style().dark);
}

QColor kitWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}
