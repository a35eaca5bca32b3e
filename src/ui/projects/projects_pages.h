#pragma once

#include "app/pages/page_context.h"
#include "ui/projects/projects_env.h"

class PageRegistry;

// What the projects pages use in the application: the page context, the file dialog
// and the floor-plan pictures of the run.
ProjectsEnvPtr productProjectsEnv(const PageContextPtr& context);

// Registers the project list for the route "project_list", the data center for
// "data_center", and a project's page and its point data page for the routes other areas
// open them by.
void registerProjectsPages(PageRegistry& pages, const PageContextPtr& context);
