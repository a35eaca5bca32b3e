#pragma once

#include "app/pages/page_context.h"
#include "ui/workorders/workorder_env.h"

class PageRegistry;

// What the work-order pages use in the application: the page context, the work-order
// editor and the detail page's sections.
WorkorderEnvPtr productWorkorderEnv(const PageContextPtr& context);

// Registers the work-order list for the route "workorder", and the editor for the routes
// other areas start a work order by (from a project's draft, from an alarm).
void registerWorkorderPages(PageRegistry& pages, const PageContextPtr& context);
