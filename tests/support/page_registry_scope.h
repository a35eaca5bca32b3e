#pragma once

#include "app/router/page_registry.h"
#include "app/router/route_table.h"

#include <QWidget>

namespace testsupport {

// Keeps the application's page registry as it was: the pages and views a test registers
// go when the scope ends.
class PageRegistryScope {
public:
    PageRegistryScope() = default;
    ~PageRegistryScope() { PageRegistry::instance() = m_kept; }
    PageRegistryScope(const PageRegistryScope&) = delete;
    PageRegistryScope& operator=(const PageRegistryScope&) = delete;

private:
    PageRegistry m_kept = PageRegistry::instance();
};

// Registers an empty page for every route of the application that has none yet: a
// router test then finds a page at each location it goes to (a route without a page
// opens none).
inline void registerEmptyPages(PageRegistry& pages = PageRegistry::instance())
{
    for (const QString& key : routeKeys(appRoutes())) {
        if (!pages.has(key)) {
            pages.set(key, [](const RouteMatch&) { return new QWidget(); });
        }
    }
}

} // namespace testsupport
