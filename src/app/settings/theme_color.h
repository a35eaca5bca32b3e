#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// Colour families of the light theme, in stored order (the position is the stored index).
enum class ThemeColor { red = 0, orange, yellow, green, blue, indigo, purple, dark };

inline constexpr std::array<ThemeColor, 8> kAllThemeColors {ThemeColor::red, ThemeColor::orange, ThemeColor::yellow,
    ThemeColor::green, ThemeColor::blue, ThemeColor::indigo, ThemeColor::purple, ThemeColor::dark};

std::optional<ThemeColor> themeColorFromIndex(qint64 index);
int themeColorIndex(ThemeColor color);

// A colour swatch: the shades 50, 100, 200 ... 900 and the primary value.
struct ColorSwatch {
    std::array<QRgb, 10> shades {}; // 50, 100, 200, 300, 400, 500, 600, 700, 800, 900
    QRgb primary = 0;

    QColor shade(int level) const; // level 50, 100, ..., 900; other levels give the primary

    bool operator==(const ColorSwatch&) const = default;
};

const ColorSwatch& themeColorSwatch(ThemeColor color);

// "#" and the primary value as eight upper-case hexadecimal ARGB digits ("#FF2196F3").
QString themeColorCode(ThemeColor color);

// Theme modes, in stored order.
enum class AppThemeMode { system = 0, light = 1, dark = 2 };

std::optional<AppThemeMode> themeModeFromIndex(qint64 index);
int themeModeIndex(AppThemeMode mode);
