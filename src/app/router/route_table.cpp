/*
 * Builds the tree of routes and lists its keys. Each group function returns a fresh list, and
 * appRoutes() joins the groups in order the first time it is called. routeKeys() walks such a tree
 * depth first, extending the prefix at each level.
 */
#include "app/router/route_table.h"

namespace {

RouteDef route(
    const char* segment, RouteGuard guard = RouteGuard::none, bool inShell = true, QList<RouteDef> children = {})
{
    return RouteDef {QString::fromLatin1(segment), guard, inShell, std::move(children)};
}

void appendKeys(const QList<RouteDef>& routes, const QString& prefix, QStringList& keys)
{
    for (const RouteDef& def : routes) {
        // A top-level route has no prefix, so it gives "settings" rather than "/settings", and its
        // child then gives "settings/version".
        const QString key = prefix.isEmpty() ? def.segment : prefix + u'/' + def.segment;
        keys.append(key);
        appendKeys(def.children, key, keys);
    }
}

} // namespace

QList<RouteDef> globalRoutes()
{
    return {route("user_agreement", RouteGuard::none, false), route("splash", RouteGuard::none, false),
        route("start_error", RouteGuard::none, false), route("404", RouteGuard::none, false)};
}

QList<RouteDef> widgetsRoute()
{
    return {route("widget")};
}

QList<RouteDef> settingsRoute()
{
    // Children name only their own segment; "version" is reached as "/settings/version".
    return {route("settings", RouteGuard::none, true,
        {route("dark_mode"), route("theme_color"), route("font_setting"), route("version")})};
}

QList<RouteDef> systemRoutes()
{
    return {route("account"), route("about_app"), route("about_me"), route("term_of_service"), route("privacy_policy"),
        route("manual"), route("app_log"), route("user_preference_keys", RouteGuard::signedInAndDebug),
        route("notification"), route("workorder", RouteGuard::signedIn), route("project_list", RouteGuard::signedIn),
        route("data_center"), route("wy_home"), route("wy_device_video")};
}

const QList<RouteDef>& appRoutes()
{
    // Built on the first call and kept, so callers may hold on to the reference.
    static const QList<RouteDef> routes = [] {
        QList<RouteDef> all = globalRoutes();
        all += widgetsRoute();
        all += settingsRoute();
        all += systemRoutes();
        return all;
    }();
    return routes;
}

QStringList routeKeys(const QList<RouteDef>& routes)
{
    QStringList keys;
    appendKeys(routes, {}, keys);
    return keys;
}
