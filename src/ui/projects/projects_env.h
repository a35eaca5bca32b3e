#pragma once

// What the projects area's pages are built with: the page context, and the area's own
// file choice, floor-plan pictures and load width (the product's in projects_pages.cpp,
// a test's own). The pages of other areas they open (alarms, the work-order editor)
// come by route through the context.

#include "app/pages/page_context.h"
#include "app/router/page_routes.h"
#include "platform/monitoring_point.h"
#include "platform/project_info.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PlanImages;
class QWidget;

struct ProjectsEnv {
    // Navigation, the login service, opening a device's page and the files.
    PageContextPtr context;

    // The floor-plan upload's file choice (none when cancelled).
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)> chooseImageFile;

    // Floor-plan pictures from the platform's public links.
    std::shared_ptr<PlanImages> images;
    // Entities of a floor plan read side by side.
    int markLoadLimit = 8;
};
using ProjectsEnvPtr = std::shared_ptr<const ProjectsEnv>;

namespace projects {

// Pushes `page` and completes once it has gone, with whether `saved` was set meanwhile
// (the page's editor calls the function handed to it when it saved).
QCoro::Task<bool> pushForResult(ProjectsEnvPtr env, QWidget* page, std::shared_ptr<bool> saved);

} // namespace projects
