#pragma once

#include "app/router/route_table.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// Where the router stands: the location and the chain of routes it matched, outermost
// first ("/settings/version" matches {"settings", "version"}), with the navigation's
// extra value.
struct RouteMatch {
    QString location;
    QStringList chain; // route segments from the root's child to the leaf
    QVariant extra;
    bool inShell = false;

    QString leaf() const { return chain.isEmpty() ? QString() : chain.last(); }
    bool operator==(const RouteMatch&) const = default;
};

// The first match of "/\w+" in a location, or nothing ("/settings/version" gives
// "/settings"). The rail marks the tab of this path.
std::optional<QString> activePath(const QString& location);

// The application's router: navigation by location replaces the current location (only a
// child route keeps its parent's page below it); guards run at navigation; a location
// that matches no route goes to "/404" with the location as extra value. It keeps no
// widgets: RouterView shows what it says.
class Router : public QObject {
    Q_OBJECT
public:
    struct Guards {
        std::function<bool()> signedIn;
        std::function<bool()> debugMode; // unset counts as off
    };

    explicit Router(Guards guards, QList<RouteDef> routes = appRoutes(), QObject* parent = nullptr);

    static Router* instance();
    static void setInstance(Router* router);

    const RouteMatch& current() const { return m_current; }
    QString location() const { return m_current.location; }

    // Navigates by location (replacing the current one).
    void go(const QString& location, const QVariant& extra = {});
    // Back to the parent route's location when the current route is a child; false when
    // there is nothing to go back to.
    bool pop();
    // What a page's back arrow does: pop() for a child route, else back to the location
    // that navigated here; false when there is none.
    bool back();

    // Pages of their own (a device's page) over the current page; the location stays.
    void pushPage(QWidget* page);
    void popPage();

    // The match for a location without navigating (guards not applied); nothing when no
    // route matches.
    std::optional<RouteMatch> match(const QString& location) const;

signals:
    void locationChanged(const RouteMatch& match);
    void pagePushRequested(QWidget* page);
    void pagePopRequested();

private:
    // As match(), and appends the matched routes, outermost first, to `defs` when given.
    std::optional<RouteMatch> resolve(const QString& location, QList<const RouteDef*>* defs) const;
    bool allowed(const RouteDef& def) const;

    Guards m_guards;
    QList<RouteDef> m_routes;
    RouteMatch m_current;
    QString m_previous;
};
