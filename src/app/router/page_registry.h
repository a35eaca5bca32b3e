#pragma once

#include "app/router/page_routes.h"
#include "app/router/router.h"

#include <QHash>

#include <any>
#include <functional>
#include <type_traits>

class QWidget;

// The pages behind the routes, by route key: the chain of segments joined by "/"
// ("wy_home", "settings/version"). Later parts of the application register their pages
// here before the router starts; a route without a page opens none (and a warning).
// The pages other areas open with an argument (page_routes.h) are registered here too,
// by their typed route.
class PageRegistry {
public:
    using PageFactory = std::function<QWidget*(const RouteMatch& match)>;

    static PageRegistry& instance();

    void set(const QString& routeKey, PageFactory factory);
    bool has(const QString& routeKey) const;
    // The route keys that have a page (typed routes included), in no particular order.
    QStringList keys() const;
    // The page for the route key of the match's chain prefix of `depth` segments; none
    // (and a warning) when no area registered one.
    QWidget* create(const QString& routeKey, const RouteMatch& match) const;

    template <typename Arg>
    void set(const PageRoute<Arg>& route, std::type_identity_t<std::function<QWidget*(const Arg&)>> factory)
    {
        m_typed.insert(route.key, std::any(std::move(factory)));
    }
    // The page registered for the route, made for `arg`; none (and a warning) when no
    // area registered one.
    template <typename Arg> QWidget* open(const PageRoute<Arg>& route, const Arg& arg) const
    {
        using Factory = std::function<QWidget*(const Arg&)>;
        const auto it = m_typed.constFind(route.key);
        const Factory* factory = it == m_typed.constEnd() ? nullptr : std::any_cast<Factory>(&*it);
        if (!factory || !*factory) {
            warnUnregistered(route.key);
            return nullptr;
        }
        return (*factory)(arg);
    }

    static QString keyOf(const QStringList& chain, int depth);

private:
    static void warnUnregistered(const QString& routeKey);

    QHash<QString, PageFactory> m_factories;
    QHash<QString, std::any> m_typed;
};

// Opens the page of `route` for `arg` from `pages` and hands it to `push`; false when no
// area registered a page for the route.
template <typename Arg, typename Push>
bool pushRoutePage(
    const PageRegistry& pages, const Push& push, const PageRoute<Arg>& route, const std::type_identity_t<Arg>& arg)
{
    QWidget* page = pages.open(route, arg);
    if (!page) {
        return false;
    }
    push(page);
    return true;
}

// The same from the application's registry.
template <typename Arg, typename Push>
bool pushRoutePage(const Push& push, const PageRoute<Arg>& route, const std::type_identity_t<Arg>& arg)
{
    return pushRoutePage(PageRegistry::instance(), push, route, arg);
}
