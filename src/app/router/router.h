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
// that matches no route goes to "/404" with the location as extra value. A push opens a
// route's page (or a page of its own) over the current one and keeps the location, so
// that back returns to what was below. It keeps no widgets: RouterView shows what it
// says.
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

    // Navigates by location (replacing the current one and every pushed page). While
    // routes are pushed, a location below the topmost pushed one ("/settings/version"
    // over a pushed "/settings") is pushed instead.
    void go(const QString& location, const QVariant& extra = {});
    // Opens the page of a location over the current page; the location stays. Guards
    // apply as for go(): a refused or unknown location navigates as go() does.
    void push(const QString& location, const QVariant& extra = {});
    // Back to the parent route's location when the current route is a child; false when
    // there is nothing to go back to.
    bool pop();
    // What a page's back arrow does: removes the topmost pushed page when there is one,
    // else pop() for a child route, else back to the location that navigated here;
    // false when there is none.
    bool back();

    // Pages of their own (a device's page) over the current page; the location stays.
    void pushPage(QWidget* page);
    void popPage();
    // Pages pushed over the current location and not yet popped.
    int pushedCount() const { return static_cast<int>(m_pushed.size()); }

    // The match for a location without navigating (guards not applied); nothing when no
    // route matches.
    std::optional<RouteMatch> match(const QString& location) const;

signals:
    void locationChanged(const RouteMatch& match);
    void pagePushRequested(QWidget* page);
    void routePushRequested(const RouteMatch& match);
    void pagePopRequested();

private:
    // As match(), and appends the matched routes, outermost first, to `defs` when given.
    std::optional<RouteMatch> resolve(const QString& location, QList<const RouteDef*>* defs) const;
    bool allowed(const RouteDef& def) const;
    // The match a navigation to `location` shows, guards and "/404" applied.
    RouteMatch target(const QString& location, const QVariant& extra) const;

    Guards m_guards;
    QList<RouteDef> m_routes;
    RouteMatch m_current;
    QString m_previous;
    // One entry per pushed page: the location of a pushed route, empty for a page of
    // its own.
    QStringList m_pushed;
};

// A page of its own over the running router's current page; without a router (the
// client is closing) the page is deleted.
void pushOnRouter(QWidget* page);
// The running router's back(), when there is one.
void backOnRouter();
