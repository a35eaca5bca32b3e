/*
 * Drives the project list: streams projects into the model, refreshes them in one go, and deletes
 * one after a confirmation. Each load or refresh takes a generation number from the model and
 * compares it after every wait, so only the newest one changes the list or ends the loading state.
 * Deletion runs apart from that, through an AsyncAction that covers both the question and the
 * request.
 */
#include "ui/projects/logic/project_list_controller.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/asset_service.h"
#include "platform/thingsboard_client.h"

#include <QPointer>

#include <memory>
#include <vector>

using brenmor_client::ProjectInfo;
using brenmor_client::ThingsboardClient;

ProjectListController::ProjectListController(ThingsboardClient& client, ConfirmDelete confirmDelete, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_confirmDelete(std::move(confirmDelete))
    , m_delete(AsyncAction::platformText())
{
}

QCoro::Task<> ProjectListController::loadProjects()
{
    QPointer<ProjectListController> self(this);
    const quint64 generation = m_model.beginLoad();
    emit cleared();
    m_loading = true;
    emit loadingChanged();
    auto stream = ProjectInfo::loadProjects(m_client.getEntityQueryService());
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        // A closed page, or a newer load, takes nothing more from this stream.
        if (!self || !m_model.isCurrent(generation)) {
            break;
        }
        // A project already listed is refused by the model, so no second projectAdded() is sent
        // for it.
        if (m_model.append(generation, *it)) {
            emit projectAdded(*it);
        }
    }
    // The loop also ends here after its break. A superseded load must leave m_loading alone,
    // because it now belongs to the newer one.
    if (!self || !m_model.isCurrent(generation)) {
        co_return;
    }
    m_loading = false;
    emit loaded();
}

QCoro::Task<> ProjectListController::refresh()
{
    QPointer<ProjectListController> self(this);
    // The list stays until the new one is complete: a refresh that fails keeps it.
    const quint64 generation = m_model.beginRefresh();
    m_loading = true;
    emit loadingChanged();
    // Shared with the stream, which reports a failure through it. It is looked at only after the
    // loop, so projects read before a failure are discarded with `read`.
    auto failed = std::make_shared<std::exception_ptr>();
    std::vector<ProjectInfo> read;
    auto stream = ProjectInfo::loadProjects(m_client.getEntityQueryService(), failed);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        if (!self || !m_model.isCurrent(generation)) {
            break;
        }
        read.push_back(*it);
    }
    if (!self) {
        co_return;
    }
    if (!m_model.isCurrent(generation)) {
        emit refreshEnded(RefreshOutcome::superseded, QString()); // a newer load shows its own list
        co_return;
    }
    // Cleared before either outcome is announced, so a slot on refreshEnded() sees loading() as
    // false.
    m_loading = false;
    if (*failed) {
        emit refreshEnded(RefreshOutcome::failed, platformErrorText(*failed));
        co_return;
    }
    m_model.replaceAll(generation, std::move(read));
    emit refreshEnded(RefreshOutcome::refreshed, QString());
}

// Gives false when the user declines or the controller has gone, and true once the delete request
// has completed; an exception from the request passes to the caller.
QCoro::Task<bool> ProjectListController::confirmAndDelete(ProjectInfo project)
{
    QPointer<ProjectListController> self(this);
    QCoro::Task<bool> asking = m_confirmDelete(project);
    const bool confirmed = co_await std::move(asking);
    // The question may stay open longer than the page, so `self` is checked before m_client is
    // used.
    if (!self || !confirmed) {
        co_return false;
    }
    QCoro::Task<> removing = m_client.getAssetService().deleteAsset(project.id.id());
    co_await std::move(removing);
    co_return true;
}

QCoro::Task<> ProjectListController::deleteProject(ProjectInfo project)
{
    if (m_delete.busy()) {
        co_return;
    }
    QCoro::Task<bool> deleting = m_delete.run<bool>([this, project] { return confirmAndDelete(project); },
        [this, project](bool deleted) {
            if (deleted) {
                // Removed before the signal, so listeners already see the list without the
                // project.
                m_model.remove(project.id);
                emit projectDeleted(project);
            }
        },
        [this](const QString& failure) {
            debugLog(QStringLiteral("删除项目失败: ") + failure);
            emit deleteFailed();
        });
    co_await std::move(deleting);
}
