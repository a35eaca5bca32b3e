#pragma once

#include "app/async/async_action.h"
#include "platform/project_info.h"
#include "ui/projects/logic/project_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brenmor_client {
class ThingsboardClient;
}

// The project list's flows without widgets: the load that fills the list while the
// platform streams it, the refresh that replaces it once complete, and deleting a
// project after the user confirmed. A flow runs in the call scope current when it
// starts (the page's); once the controller is gone a reply changes nothing.
class ProjectListController : public QObject {
    Q_OBJECT
public:
    // `confirmDelete` asks the user whether to delete this project.
    using ConfirmDelete = std::function<QCoro::Task<bool>(brenmor_client::ProjectInfo project)>;
    ProjectListController(
        brenmor_client::ThingsboardClient& client, ConfirmDelete confirmDelete, QObject* parent = nullptr);

    const ProjectListModel& model() const { return m_model; }
    bool loading() const { return m_loading; }
    bool deleting() const { return m_delete.busy(); }

    // Empties the list and fills it as the projects come.
    QCoro::Task<> loadProjects();
    // Reads the list anew and replaces the one shown once complete; a failed read keeps it.
    QCoro::Task<> refresh();
    // Nothing while a delete is being confirmed or runs.
    QCoro::Task<> deleteProject(brenmor_client::ProjectInfo project);

    enum class RefreshOutcome { refreshed, failed, superseded };

signals:
    // A load emptied the list; loading() changed.
    void cleared();
    void loadingChanged();
    // A project of the current load was listed.
    void projectAdded(const brenmor_client::ProjectInfo& project);
    // The current load has listed every project.
    void loaded();
    // A refresh ended: refreshed (the list was replaced), failed (for this reason), or
    // superseded by a newer load.
    void refreshEnded(RefreshOutcome outcome, const QString& failure);
    // A confirmed delete ended.
    void projectDeleted(const brenmor_client::ProjectInfo& project);
    void deleteFailed();

private:
    QCoro::Task<bool> confirmAndDelete(brenmor_client::ProjectInfo project);

    brenmor_client::ThingsboardClient& m_client;
    ConfirmDelete m_confirmDelete;
    ProjectListModel m_model;
    bool m_loading = false;
    AsyncAction m_delete;
};
