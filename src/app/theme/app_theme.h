#pragma once

#include "app/settings/app_config.h"

#include <QColor>
#include <QString>

struct KitStyle;

// One of the two themes, built from the settings each time they change.
struct AppTheme {
    bool dark = false;
    QString fontFamily; // a settings font name ("local", "ComicNeue", ...) or "宋体"
    QColor primary;
    ColorSwatch swatch; // primary colour family (light theme)
    QColor scaffoldBackground;
    QColor canvas;
    QColor textSelection;
    QColor divider;
    qreal dividerThickness = 1.0; // one physical pixel
    QColor appBarBackground;
    QColor appBarTitle;
    QColor appBarIcons;
    QColor listTileBackground;
    QColor listTileText;
    QColor bottomNavBackground;
    QColor bottomNavSelected;
    QColor text;
    QColor secondaryText;

    bool operator==(const AppTheme&) const = default;
};

// The width of one device pixel in logical units for a device pixel ratio.
qreal physicalPixel(qreal devicePixelRatio);

AppTheme lightTheme(const AppConfig& settings, bool runningOnWindows, qreal devicePixelRatio = 1.0);
AppTheme darkTheme(const AppConfig& settings, qreal devicePixelRatio = 1.0);

// Which theme the mode shows, given whether the system prefers dark.
bool showsDarkTheme(AppThemeMode mode, bool systemPrefersDark);

// The kit's colours for a theme.
KitStyle kitStyleFor(const AppTheme& theme);
