/*
 * Derives the light and dark colour sets from the settings and maps either one onto the kit's
 * style. The functions share no state: the caller picks a theme with showsDarkTheme(), has it
 * built, and hands the result to kitStyleFor(). The light theme takes its accent from the theme
 * colour setting, while the dark theme's accent is fixed.
 */
#include "app/theme/app_theme.h"

#include "kit/kit_resources.h"

qreal physicalPixel(qreal devicePixelRatio)
{
    // At a ratio of 2 a device pixel is 0.5 logical units wide. A zero or negative ratio gives 1.0
    // rather than an infinite or negative width.
    return devicePixelRatio > 0 ? 1.0 / devicePixelRatio : 1.0;
}

AppTheme lightTheme(const AppConfig& settings, bool runningOnWindows, qreal devicePixelRatio)
{
    AppTheme t;
    t.dark = false;
    t.fontFamily = runningOnWindows ? QStringLiteral("宋体") : settings.fontFamily;
    t.swatch = themeColorSwatch(settings.themeColor);
    t.primary = QColor::fromRgba(t.swatch.primary);
    t.scaffoldBackground = QColor::fromRgba(0xFFF3F4F6);
    t.canvas = Qt::white;
    // An alpha of 77 out of 255, about 30 %, lets the background show through the selection.
    t.textSelection = QColor(33, 150, 243, 77);
    t.divider = QColor::fromRgba(0xFFDEE0E2);
    t.dividerThickness = physicalPixel(devicePixelRatio);
    t.appBarBackground = Qt::white;
    t.appBarTitle = Qt::black;
    t.appBarIcons = Qt::black;
    t.listTileBackground = Qt::white;
    t.listTileText = QColor::fromRgba(0xFF1F1F1F);
    t.bottomNavBackground = Qt::white;
    t.bottomNavSelected = t.primary;
    t.text = QColor::fromRgba(0xFF1F1F1F);
    t.secondaryText = QColor::fromRgba(0xFF8A8F99);
    return t;
}

AppTheme darkTheme(const AppConfig& settings, qreal devicePixelRatio)
{
    AppTheme t;
    t.dark = true;
    t.fontFamily = settings.fontFamily;
    t.primary = QColor::fromRgba(0xFF4699FB);
    t.swatch = themeColorSwatch(settings.themeColor);
    // Only the primary entry is overridden, to agree with t.primary; the rest of the swatch still
    // follows the theme colour setting.
    t.swatch.primary = 0xFF4699FB;
    t.scaffoldBackground = QColor::fromRgba(0xFF010201);
    t.canvas = QColor::fromRgba(0xFF181818);
    t.textSelection = QColor(33, 150, 243, 77);
    t.divider = QColor::fromRgba(0xFF2F2F2F);
    t.dividerThickness = physicalPixel(devicePixelRatio);
    t.appBarBackground = QColor::fromRgba(0xFF181818);
    t.appBarTitle = QColor::fromRgba(0xFFCCCCCC);
    t.appBarIcons = QColor::fromRgba(0xFFCCCCCC);
    t.listTileBackground = QColor::fromRgba(0xFF181818);
    t.listTileText = QColor::fromRgba(0xFFD6D6D6);
    t.bottomNavBackground = QColor::fromRgba(0xFF181818);
    t.bottomNavSelected = QColor::fromRgba(0xFF4699FB);
    t.text = QColor::fromRgba(0xFFD6D6D6);
    t.secondaryText = QColor::fromRgba(0xFF8C8C8C);
    return t;
}

bool showsDarkTheme(AppThemeMode mode, bool systemPrefersDark)
{
    switch (mode) {
    case AppThemeMode::light:
        return false;
    case AppThemeMode::dark:
        return true;
    // Leaves the switch for the system's preference. With no default label, compilers can warn
    // when a new mode is not handled here.
    case AppThemeMode::system:
        break;
    }
    return systemPrefersDark;
}

KitStyle kitStyleFor(const AppTheme& t)
{
    KitStyle s;
    s.dark = t.dark;
    s.fontFamily = t.fontFamily;
    s.primary = t.primary;
    // Equal to the primary colour in both themes: the light one copies it, the dark one sets the
    // same constant.
    s.brand = t.bottomNavSelected;
    s.background = t.scaffoldBackground;
    s.surface = t.listTileBackground;
    s.text = t.text;
    s.secondaryText = t.secondaryText;
    s.divider = t.divider;
    s.dividerWidth = t.dividerThickness;
    s.appBarBackground = t.appBarBackground;
    s.appBarText = t.appBarTitle;
    return s;
}
