/*
 * Wires the projects area into the application: one environment is built, and page factories
 * stored in the registry create a new page from it on each call. The factories hold the
 * environment by shared pointer, so all four kinds of page work with the same picture cache and
 * file chooser.
 */
#include "ui/projects/projects_pages.h"

#include "app/l10n/app_l10n.h"
#include "app/router/page_registry.h"
#include "kit/kit_file_dialog.h"
#include "ui/projects/data_center_page.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/project_detail_page.h"
#include "ui/projects/project_list_page.h"
#include "ui/projects/projects_widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QCoro::Task<std::optional<QString>> chooseImage(QWidget* parent)
{
    // The location can be empty or name a folder that does not exist, so the dialog then starts in
    // the home folder. A cancelled choice comes back as an empty optional.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        start = QDir::homePath();
    }
    const AppL10n& t = AppL10n::current();
    QCoro::Task<std::optional<QString>> choosing
        = kitChooseOpenFile(parent, KitOpenFileRequest {t.projectFloorPlan(), start, t.imageFileFilter()});
    co_return co_await std::move(choosing);
}

} // namespace

ProjectsEnvPtr productProjectsEnv(const PageContextPtr& context)
{
    auto e = std::make_shared<ProjectsEnv>();
    e->context = context;
    e->chooseImageFile = chooseImage;
    e->images = std::make_shared<PlanImages>();
    return e;
}

void registerProjectsPages(PageRegistry& pages, const PageContextPtr& context)
{
    // Called once, outside the lambdas: building it inside them would give every page an empty
    // picture cache.
    const ProjectsEnvPtr env = productProjectsEnv(context);
    pages.set(QStringLiteral("project_list"), [env](const RouteMatch&) { return new ProjectListPage(env); });
    pages.set(QStringLiteral("data_center"),
        [env](const RouteMatch&) { return new DataCenterPage(env, false, std::nullopt); });
    pages.set(pageroutes::projectDetail,
        [env](const brenmor_client::ProjectInfo& project) { return new ProjectDetailPage(env, project); });
    pages.set(pageroutes::pointDetail,
        [env](const ProjectPoints& points) { return new PointDetailPage(env, points.project, points.pointIds); });
}
