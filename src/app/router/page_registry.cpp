/*
 * Maps route keys to page factories, keeping those that take a RouteMatch apart from the typed
 * ones.
 */
#include "app/router/page_registry.h"

#include <QDebug>
#include <QWidget>

PageRegistry& PageRegistry::instance()
{
    static PageRegistry registry;
    return registry;
}

void PageRegistry::set(const QString& routeKey, PageFactory factory)
{
    m_factories.insert(routeKey, std::move(factory));
}

bool PageRegistry::has(const QString& routeKey) const
{
    // Looks only among the factories that take a RouteMatch, not the typed ones.
    return m_factories.contains(routeKey);
}

QStringList PageRegistry::keys() const
{
    return m_factories.keys() + m_typed.keys();
}

void PageRegistry::warnUnregistered(const QString& routeKey)
{
    qWarning().noquote() << "No page is registered for the route" << routeKey;
}

QWidget* PageRegistry::create(const QString& routeKey, const RouteMatch& match) const
{
    // An empty std::function counts as unregistered, since calling it would throw.
    if (const auto it = m_factories.constFind(routeKey); it != m_factories.constEnd() && *it) {
        return (*it)(match);
    }
    warnUnregistered(routeKey);
    return nullptr;
}

QString PageRegistry::keyOf(const QStringList& chain, int depth)
{
    // For the chain settings, version, depth 1 gives "settings" and depth 2 gives
    // "settings/version".
    return chain.mid(0, depth).join(u'/');
}
