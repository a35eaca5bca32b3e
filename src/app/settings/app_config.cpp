/*
 * Converts the settings between JSON, a stored struct with plain indexes, and the AppConfig value
 * the application uses. Loading goes from JSON through AppConfigPo::fromPo(), which checks types,
 * to AppConfig::fromPo(), which checks ranges; storing goes back through toAppConfigPo() and
 * toJson(). The two ways are not exact mirrors: the theme mode is written but not taken over on
 * loading, and the connection kind is not stored. copyWith() makes changed copies, and toString()
 * gives a short text form.
 */
#include "app/settings/app_config.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

// The fallbacks describe a stored object that lacks keys and differ from AppConfig's own initial
// values: a missing "showBackGround" gives false here, while a new AppConfig starts with true.
AppConfigPo AppConfigPo::fromPo(const Json& map)
{
    const JsonObjectReader r(map, "AppConfigPo");
    AppConfigPo po;
    po.showBackGround = r.boolean("showBackGround").value_or(false);
    po.showOverlayTool = r.boolean("showOverlayTool").value_or(false);
    po.showPerformanceOverlay = r.boolean("showPerformanceOverlay").value_or(false);
    po.fontFamilyIndex = r.integer("fontFamilyIndex", RealToInt::Reject).value_or(1);
    po.languageIndex = r.integer("languageIndex", RealToInt::Reject).value_or(0);
    po.themeModeIndex = r.integer("themeModeIndex", RealToInt::Reject).value_or(0);
    po.themeColorIndex = r.integer("themeColorIndex", RealToInt::Reject).value_or(4);
    po.debugMode = r.boolean("debugMode");
    po.advancedMode = r.boolean("advancedMode");
    return po;
}

Json AppConfigPo::toJson() const
{
    Json j = Json::object();
    j["showBackGround"] = showBackGround;
    j["showOverlayTool"] = showOverlayTool;
    j["showPerformanceOverlay"] = showPerformanceOverlay;
    j["fontFamilyIndex"] = fontFamilyIndex;
    j["themeColorIndex"] = themeColorIndex;
    j["themeModeIndex"] = themeModeIndex;
    j["languageIndex"] = languageIndex;
    // An unset mode is written as null and reads back as unset, so it stays distinct from a stored
    // false.
    j["debugMode"] = debugMode ? Json(*debugMode) : Json(nullptr);
    j["advancedMode"] = advancedMode ? Json(*advancedMode) : Json(nullptr);
    return j;
}

QByteArray AppConfigPo::toJsonText() const
{
    return dumpJsonBytes(toJson());
}

// The three indexes are checked before any field is filled, so a bad one yields no partial
// settings. With six fonts, index 5 gives "Neucha" and 6 throws; po.themeModeIndex is not looked
// at, so no value of it can fail.
AppConfig AppConfig::fromPo(const AppConfigPo& po)
{
    const QStringList& fonts = fontFamilyList();
    if (po.fontFamilyIndex < 0 || po.fontFamilyIndex >= fonts.size()) {
        throw AppConfigError("fontFamilyIndex out of range: " + std::to_string(po.fontFamilyIndex));
    }
    const auto color = themeColorFromIndex(po.themeColorIndex);
    if (!color) {
        throw AppConfigError("themeColorIndex out of range: " + std::to_string(po.themeColorIndex));
    }
    const auto language = languageFromIndex(po.languageIndex);
    if (!language) {
        throw AppConfigError("languageIndex out of range: " + std::to_string(po.languageIndex));
    }
    AppConfig c;
    c.fontFamily = fonts.at(po.fontFamilyIndex);
    c.themeColor = *color;
    c.showBackGround = po.showBackGround;
    c.showPerformanceOverlay = po.showPerformanceOverlay;
    c.showOverlayTool = po.showOverlayTool;
    c.themeMode = AppThemeMode::light; // every start opens in the light mode
    c.netConnect = ConnectionKind::none;
    c.language = *language;
    c.debugMode = po.debugMode;
    c.advancedMode = po.advancedMode;
    return c;
}

AppConfigPo AppConfig::toAppConfigPo() const
{
    AppConfigPo po;
    po.showBackGround = showBackGround;
    po.showOverlayTool = showOverlayTool;
    po.showPerformanceOverlay = showPerformanceOverlay;
    // The font is always one of the list once settings were loaded; the initial
    // placeholder font is never stored (no switch can run before start-up replaced it).
    po.fontFamilyIndex = std::max<qsizetype>(0, fontFamilyList().indexOf(fontFamily));
    po.themeColorIndex = themeColorIndex(themeColor);
    po.themeModeIndex = themeModeIndex(themeMode);
    po.languageIndex = languageIndex(language);
    po.debugMode = debugMode;
    po.advancedMode = advancedMode;
    return po;
}

// The three show flags have no member in Changes, so they carry over from this value.
AppConfig AppConfig::copyWith(const Changes& changes) const
{
    AppConfig c = *this;
    if (changes.fontFamily) {
        c.fontFamily = *changes.fontFamily;
    }
    if (changes.themeColor) {
        c.themeColor = *changes.themeColor;
    }
    if (changes.themeMode) {
        c.themeMode = *changes.themeMode;
    }
    if (changes.netConnect) {
        c.netConnect = *changes.netConnect;
    }
    if (changes.language) {
        c.language = *changes.language;
    }
    if (changes.debugMode) {
        c.debugMode = changes.debugMode;
    }
    if (changes.advancedMode) {
        c.advancedMode = changes.advancedMode;
    }
    return c;
}

namespace {

QString flagText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString modeText(const std::optional<bool>& v)
{
    return v ? flagText(*v) : QStringLiteral("null");
}

// The names stand in index order, so 4 gives "ThemeColor.blue"; a new colour needs its name at the
// matching place.
QString themeColorName(ThemeColor c)
{
    static const char* const names[] = {"red", "orange", "yellow", "green", "blue", "indigo", "purple", "dark"};
    return QStringLiteral("ThemeColor.") + QLatin1String(names[themeColorIndex(c)]);
}

} // namespace

// Theme mode, language, connection kind and the overlay tool flag are not printed, so two unequal
// states can give the same text.
QString AppConfig::toString() const
{
    return QStringLiteral("AppState{fontFamily: ") + fontFamily + QStringLiteral(", themeColor: ")
        + themeColorName(themeColor) + QStringLiteral(", showBackGround: ") + flagText(showBackGround)
        + QStringLiteral(", showPerformanceOverlay: ") + flagText(showPerformanceOverlay)
        + QStringLiteral(", debugMode: ") + modeText(debugMode) + QStringLiteral(", advancedMode: ")
        + modeText(advancedMode) + u'}';
}
