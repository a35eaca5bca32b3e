#pragma once

#include "ui/workorders/workorder_env.h"

class PageRegistry;

// What the work-order pages use in the application: the login service, the router, the
// work-order editor and the detail page's sections.
WorkorderEnvPtr productWorkorderEnv();

// Registers the work-order list for the route "workorder", and the editor for the routes
// other areas start a work order by (from a project's draft, from an alarm).
void registerWorkorderPages(PageRegistry& pages);
