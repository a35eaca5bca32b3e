#pragma once

#include "app/router/router.h"

#include <QHash>

#include <functional>

class QWidget;

// The pages behind the routes, by route key: the chain of segments joined by "/"
// ("wy_home", "settings/version"). Later parts of the application register their pages
// here before the router starts; a route without a page shows a neutral placeholder.
class PageRegistry {
public:
    using PageFactory = std::function<QWidget*(const RouteMatch& match)>;

    static PageRegistry& instance();

    void set(const QString& routeKey, PageFactory factory);
    bool has(const QString& routeKey) const;
    // The route keys that have a page, in no particular order.
    QStringList keys() const;
    // The page for the route key of the match's chain prefix of `depth` segments.
    QWidget* create(const QString& routeKey, const RouteMatch& match) const;

    void setPlaceholderFactory(PageFactory factory);

    static QString keyOf(const QStringList& chain, int depth);

private:
    QHash<QString, PageFactory> m_factories;
    PageFactory m_placeholder;
};
