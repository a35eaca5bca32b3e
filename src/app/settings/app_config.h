#pragma once

#include "core/connectivity_watcher.h"

#include "app/settings/language.h"
#include "app/settings/theme_color.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>

// Kinds of network connection that the connectivity watcher reports.
// The network connection kinds the settings keep (the watcher's kinds).
using ConnectionKind = ConnectivityKind;

// The fonts the settings offer, in stored order. "local" names no font file: text set in
// it uses the platform's default font.
inline const QStringList& fontFamilyList()
{
    static const QStringList fonts {QStringLiteral("local"), QStringLiteral("ComicNeue"), QStringLiteral("IndieFlower"),
        QStringLiteral("BalooBhai2"), QStringLiteral("Inconsolata"), QStringLiteral("Neucha")};
    return fonts;
}

// The stored settings could not be turned into settings (an index outside its list).
class AppConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored form of the settings: the JSON object kept under "app-config".
struct AppConfigPo {
    bool showBackGround = false;
    bool showOverlayTool = false;
    bool showPerformanceOverlay = false;
    qint64 fontFamilyIndex = 1;
    qint64 languageIndex = 0;
    qint64 themeModeIndex = 0;
    qint64 themeColorIndex = 4;
    std::optional<bool> debugMode;
    std::optional<bool> advancedMode;

    bool operator==(const AppConfigPo&) const = default;

    // Reads the object key by key; a missing key or null takes the default. A value of
    // another JSON type (a real where an index is expected included) throws JsonReadError.
    static AppConfigPo fromPo(const Json& map);
    // The nine keys in stored order; unset modes as null.
    Json toJson() const;
    // Compact JSON text of toJson(), as stored.
    QByteArray toJsonText() const;
};

// The application's own settings: one immutable value.
struct AppConfig {
    QString fontFamily = QStringLiteral("宋体");
    ThemeColor themeColor = ThemeColor::blue;
    bool showBackGround = true;
    bool showPerformanceOverlay = false;
    bool showOverlayTool = true;
    AppThemeMode themeMode = AppThemeMode::light;
    ConnectionKind netConnect = ConnectionKind::none;
    Language language = Language::zh_CN;
    std::optional<bool> debugMode;
    std::optional<bool> advancedMode;

    bool operator==(const AppConfig&) const = default;

    // Throws AppConfigError for a font, colour or language index outside its list. The
    // theme mode is always light, whatever the stored index.
    static AppConfig fromPo(const AppConfigPo& po);
    AppConfigPo toAppConfigPo() const;

    struct Changes {
        std::optional<QString> fontFamily = std::nullopt;
        std::optional<ThemeColor> themeColor = std::nullopt;
        std::optional<AppThemeMode> themeMode = std::nullopt;
        std::optional<ConnectionKind> netConnect = std::nullopt;
        std::optional<Language> language = std::nullopt;
        std::optional<bool> debugMode = std::nullopt;
        std::optional<bool> advancedMode = std::nullopt;
    };
    // A copy with the given fields replaced; a field left out keeps its value, so a mode
    // once set cannot become unset again.
    AppConfig copyWith(const Changes& changes) const;

    // Plain flags for readers that treat an unset mode as off.
    bool debugModeOn() const { return debugMode.value_or(false); }
    bool advancedModeOn() const { return advancedMode.value_or(false); }

    // "AppState{fontFamily: ..., themeColor: ..., ...}".
    QString toString() const;
};
