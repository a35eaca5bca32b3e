#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Who may open a route.
enum class RouteGuard {
    none,
    signedIn, // else "/account"
    signedInAndDebug, // signed in and debug mode on, else "/account"
};

// One route of the tree: a path segment, the page it shows (by name), its guard and its
// child routes. Shell routes show inside the application frame (the rail and title bar
// on the desktop); the start routes fill the whole window.
struct RouteDef {
    QString segment;
    RouteGuard guard = RouteGuard::none;
    bool inShell = true;
    QList<RouteDef> children;
};

// The application's route tree under "/", in order: the start routes, the phone-style
// frame, the settings with their children, and the system routes.
const QList<RouteDef>& appRoutes();

// Groups of the tree, as named in the route definitions.
QList<RouteDef> globalRoutes(); // user_agreement, splash, start_error, 404
QList<RouteDef> widgetsRoute(); // widget
QList<RouteDef> settingsRoute(); // settings with dark_mode, theme_color, font_setting, version
QList<RouteDef> systemRoutes(); // account ... wy_device_video

// The route key of every route of `routes` and their children, parents first: the chain
// of segments joined by "/" ("settings", "settings/version"), as pages are registered.
QStringList routeKeys(const QList<RouteDef>& routes);

namespace paths {
inline const QString splash = QStringLiteral("/splash");
inline const QString userAgreement = QStringLiteral("/user_agreement");
inline const QString startError = QStringLiteral("/start_error");
inline const QString notFound = QStringLiteral("/404");
inline const QString widget = QStringLiteral("/widget");
inline const QString settings = QStringLiteral("/settings");
inline const QString darkMode = QStringLiteral("/settings/dark_mode");
inline const QString themeColor = QStringLiteral("/settings/theme_color");
inline const QString fontSetting = QStringLiteral("/settings/font_setting");
inline const QString version = QStringLiteral("/settings/version");
inline const QString account = QStringLiteral("/account");
inline const QString aboutApp = QStringLiteral("/about_app");
inline const QString aboutMe = QStringLiteral("/about_me");
inline const QString termOfService = QStringLiteral("/term_of_service");
inline const QString privacyPolicy = QStringLiteral("/privacy_policy");
inline const QString manual = QStringLiteral("/manual");
inline const QString appLog = QStringLiteral("/app_log");
inline const QString userPreferenceKeys = QStringLiteral("/user_preference_keys");
inline const QString notification = QStringLiteral("/notification");
inline const QString workorder = QStringLiteral("/workorder");
inline const QString projectList = QStringLiteral("/project_list");
inline const QString dataCenter = QStringLiteral("/data_center");
inline const QString wyHome = QStringLiteral("/wy_home");
inline const QString deviceVideo = QStringLiteral("/wy_device_video");
} // namespace paths
