#pragma once

#include "ui/projects/projects_env.h"

class PageRegistry;

// What the projects pages use in the application: the login service, the router, the
// local device table and device client, the documents folder, the system's file
// handling and the file dialog.
ProjectsEnvPtr productProjectsEnv();

// Registers the project list for the route "project_list", the data center for
// "data_center", and a project's page and its point data page for the routes other areas
// open them by.
void registerProjectsPages(PageRegistry& pages);
