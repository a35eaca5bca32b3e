/*
 * Holds the colour table of the theme families and converts theme colours and modes to and from
 * their stored numbers. A ThemeColor is used directly as the row number in the table, so the rows
 * must stay in the order of the enum. themeColorCode and the fallback in shade both draw on a
 * row's primary value.
 */
#include "app/settings/theme_color.h"

namespace {

// Our own swatches: seven hues and a dark family, each from light (50) to deep (900).
const std::array<ColorSwatch, 8> kSwatches {{
    {{0xFFFFEBEE, 0xFFFFCDD2, 0xFFEF9A9A, 0xFFE57373, 0xFFEF5350, 0xFFF44336, 0xFFE53935, 0xFFD32F2F, 0xFFC62828,
         0xFFB71C1C},
        0xFFF44336},
    {{0xFFFFF3E0, 0xFFFFE0B2, 0xFFFFCC80, 0xFFFFB74D, 0xFFFFA726, 0xFFFF9800, 0xFFFB8C00, 0xFFF57C00, 0xFFEF6C00,
         0xFFE65100},
        0xFFFF9800},
    {{0xFFFFFDE7, 0xFFFFF9C4, 0xFFFFF59D, 0xFFFFF176, 0xFFFFEE58, 0xFFFFEB3B, 0xFFFDD835, 0xFFFBC02D, 0xFFF9A825,
         0xFFF57F17},
        0xFFFFEB3B},
    {{0xFFE8F5E9, 0xFFC8E6C9, 0xFFA5D6A7, 0xFF81C784, 0xFF66BB6A, 0xFF4CAF50, 0xFF43A047, 0xFF388E3C, 0xFF2E7D32,
         0xFF1B5E20},
        0xFF4CAF50},
    {{0xFFE3F2FD, 0xFFBBDEFB, 0xFF90CAF9, 0xFF64B5F6, 0xFF42A5F5, 0xFF2196F3, 0xFF1E88E5, 0xFF1976D2, 0xFF1565C0,
         0xFF0D47A1},
        0xFF2196F3},
    {{0xFFE8EAF6, 0xFFC5CAE9, 0xFF9FA8DA, 0xFF7986CB, 0xFF5C6BC0, 0xFF3F51B5, 0xFF3949AB, 0xFF303F9F, 0xFF283593,
         0xFF1A237E},
        0xFF3F51B5},
    {{0xFFF3E5F5, 0xFFE1BEE7, 0xFFCE93D8, 0xFFBA68C8, 0xFFAB47BC, 0xFF9C27B0, 0xFF8E24AA, 0xFF7B1FA2, 0xFF6A1B9A,
         0xFF4A148C},
        0xFF9C27B0},
    {{0xFFF5F5F5, 0xFFE0E0E0, 0xFFBDBDBD, 0xFF9E9E9E, 0xFF757575, 0xFF616161, 0xFF424242, 0xFF303030, 0xFF212121,
         0xFF000000},
        0xFF303030},
}};

} // namespace

std::optional<ThemeColor> themeColorFromIndex(qint64 index)
{
    if (index < 0 || index >= static_cast<qint64>(kAllThemeColors.size())) {
        return std::nullopt;
    }
    return kAllThemeColors[static_cast<std::size_t>(index)];
}

int themeColorIndex(ThemeColor color)
{
    return static_cast<int>(color);
}

QColor ColorSwatch::shade(int level) const
{
    // 50 needs its own branch because it is no multiple of 100. The other levels map to their
    // hundreds: 100 gives position 1 and 900 gives position 9, while 0, 150 and 1000 fall through
    // to the primary.
    if (level == 50) {
        return QColor::fromRgba(shades[0]);
    }
    if (level % 100 == 0 && level >= 100 && level <= 900) {
        return QColor::fromRgba(shades[static_cast<std::size_t>(level / 100)]);
    }
    return QColor::fromRgba(primary);
}

const ColorSwatch& themeColorSwatch(ThemeColor color)
{
    // The reference points into the constant table, so callers may keep it. For the first seven
    // families the primary equals shade 500; for dark it equals shade 700.
    return kSwatches[static_cast<std::size_t>(color)];
}

QString themeColorCode(ThemeColor color)
{
    // The width of 8 with zero fill keeps the alpha digits in front; green gives "#FF4CAF50".
    // toUpper is needed because arg writes hexadecimal letters in lower case.
    return u'#' + QStringLiteral("%1").arg(themeColorSwatch(color).primary, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<AppThemeMode> themeModeFromIndex(qint64 index)
{
    // The limit 2 is the value of AppThemeMode::dark and must grow with the enum, or a new mode
    // could not be read back.
    if (index < 0 || index > 2) {
        return std::nullopt;
    }
    return static_cast<AppThemeMode>(index);
}

int themeModeIndex(AppThemeMode mode)
{
    return static_cast<int>(mode);
}
