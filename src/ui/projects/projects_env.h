#pragma once

// What the projects area's pages need from the rest of the client, handed to every page
// (the product's in projects_pages.cpp, a test's own). The pages of other areas they
// open (alarms, the work-order editor) come by route from the page registry.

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

namespace brenmor_client {
class TbClientService;
}

struct ProjectsEnv {
    brenmor_client::TbClientService* login = nullptr;

    // A page over the current one, and back from the top page.
    std::function<void(QWidget*)> push;
    std::function<void()> back;

    // Opening a platform device's page: whether the local device table holds it; saving
    // a row for it (named by its own id, with the platform id, keeping an existing name);
    // pointing the device client at the platform device; pushing the device page.
    std::function<QCoro::Task<bool>(QString deviceId)> isDeviceSaved;
    std::function<QCoro::Task<>(QString deviceId, QString entityId)> saveDevice;
    std::function<void(QString entityId)> setPlatformEntityId;
    std::function<void(QString deviceId)> openDevicePage;

    // The exported files: the save folder, and the system's ways with a file.
    std::function<QString()> saveDirectory;
    std::function<bool(QString path)> openFile;
    std::function<void(QString path)> revealFile;
    std::function<bool(QString path)> shareFile;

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
