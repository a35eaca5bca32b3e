/*
 * Turns location strings into route matches and tracks the current match, one earlier location and
 * a stack of pages pushed over it. target() resolves a location and applies the guards for both
 * go() and push(). The router draws nothing itself but emits signals that ask for the change.
 * back() takes from the stack first, then climbs to the parent route, then returns to the earlier
 * location.
 */
#include "app/router/router.h"

#include "core/log.h"

#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace {

// A QPointer turns null when the router is destroyed, so instance() does not return a dangling
// pointer.
QPointer<Router> g_instance;

// Reduces a location to a bare path, so "settings/version/?a=1" becomes "/settings/version". Empty
// input becomes "/", which the size test in the last loop keeps whole.
QString normalise(const QString& location)
{
    QString path = location.trimmed();
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) {
        path.truncate(cut);
    }
    if (!path.startsWith(u'/')) {
        path.prepend(u'/');
    }
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

} // namespace

std::optional<QString> activePath(const QString& location)
{
    static const QRegularExpression word(QStringLiteral("/\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = word.match(location);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.captured(0);
}

Router::Router(Guards guards, QList<RouteDef> routes, QObject* parent)
    : QObject(parent)
    , m_guards(std::move(guards))
    , m_routes(std::move(routes))
{
}

Router* Router::instance()
{
    return g_instance;
}

void Router::setInstance(Router* router)
{
    g_instance = router;
}

std::optional<RouteMatch> Router::match(const QString& location) const
{
    return resolve(location, nullptr);
}

// Walks the tree one segment per level and fails at the first without a route. If given, defs
// receives pointers into m_routes, parent first, and may be partly filled on failure.
std::optional<RouteMatch> Router::resolve(const QString& location, QList<const RouteDef*>* defs) const
{
    const QString path = normalise(location);
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    RouteMatch m;
    m.location = path;
    const QList<RouteDef>* level = &m_routes;
    for (const QString& segment : segments) {
        const RouteDef* found = nullptr;
        for (const RouteDef& def : *level) {
            if (def.segment == segment) {
                found = &def;
                break;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        if (m.chain.isEmpty()) {
            // The top-level route alone decides this; a child's own inShell is not read.
            m.inShell = found->inShell;
        }
        m.chain.append(segment);
        if (defs) {
            defs->append(found);
        }
        level = &found->children;
    }
    return m;
}

bool Router::allowed(const RouteDef& def) const
{
    switch (def.guard) {
    case RouteGuard::none:
        return true;
    case RouteGuard::signedIn:
        // A guard callback that was not set refuses the route.
        return m_guards.signedIn && m_guards.signedIn();
    case RouteGuard::signedInAndDebug:
        return m_guards.signedIn && m_guards.signedIn() && m_guards.debugMode && m_guards.debugMode();
    }
    return false;
}

RouteMatch Router::target(const QString& location, const QVariant& extra) const
{
    QList<const RouteDef*> defs;
    std::optional<RouteMatch> m = resolve(location, &defs);
    if (!m) {
        debugLog(QStringLiteral("未找到路由: ") + location);
        m = match(paths::notFound);
        m->extra = location;
        return *m;
    }
    m->extra = extra;
    // Every route along the chain must let the navigation through.
    if (!std::all_of(defs.cbegin(), defs.cend(), [this](const RouteDef* def) { return allowed(*def); })) {
        // The fresh match drops the caller's extra, so the account page does not receive it.
        m = match(paths::account);
    }
    return *m;
}

void Router::go(const QString& location, const QVariant& extra)
{
    if (normalise(location) == u"/") {
        // The root has no page of its own: it shows the home tab.
        go(paths::wyHome, extra);
        return;
    }
    if (!m_pushed.isEmpty() && !m_pushed.last().isEmpty()
        && normalise(location).startsWith(m_pushed.last() + QLatin1Char('/'))) {
        push(location, extra);
        return;
    }
    const RouteMatch m = target(location, extra);
    // The first navigation has nothing to remember, and opening the same location again keeps the
    // earlier one.
    if (!m_current.location.isEmpty() && m_current.location != m.location) {
        m_previous = m_current.location;
    }
    // No pagePopRequested is emitted for the dropped entries; locationChanged is the only signal
    // here.
    m_pushed.clear();
    m_current = m;
    emit locationChanged(m_current);
}

void Router::push(const QString& location, const QVariant& extra)
{
    const RouteMatch m = target(location, extra);
    if (m.location != normalise(location) || m_current.location.isEmpty()) {
        // Refused, unknown, or nothing to push over: a plain navigation.
        go(location, extra);
        return;
    }
    m_pushed.append(m.location);
    emit routePushRequested(m);
}

bool Router::back()
{
    if (!m_pushed.isEmpty()) {
        popPage();
        return true;
    }
    if (pop()) {
        return true;
    }
    if (m_previous.isEmpty() || m_previous == m_current.location) {
        return false;
    }
    go(m_previous);
    return true;
}

bool Router::pop()
{
    if (m_current.chain.size() < 2) {
        return false;
    }
    // From "/settings/version" this goes to "/settings".
    QStringList parent = m_current.chain;
    parent.removeLast();
    go(u'/' + parent.join(u'/'));
    return true;
}

void Router::pushPage(QWidget* page)
{
    if (!page) {
        return;
    }
    // The empty entry keeps the stack in step with the pages. go() tests for it because an empty
    // prefix plus "/" would match every location.
    m_pushed.append(QString());
    emit pagePushRequested(page);
}

void Router::popPage()
{
    if (!m_pushed.isEmpty()) {
        m_pushed.removeLast();
    }
    emit pagePopRequested();
}

void pushOnRouter(QWidget* page)
{
    if (Router* router = Router::instance()) {
        router->pushPage(page);
    } else {
        // With no router to take the page it is deleted, so the caller must not use it afterwards.
        delete page;
    }
}

void backOnRouter()
{
    if (Router* router = Router::instance()) {
        router->back();
    }
}
