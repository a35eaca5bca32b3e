#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/project_list_controller.h"
#include "ui/projects/logic/project_list_model.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class KitPagedList;
class QLabel;
class QLineEdit;
class QToolButton;
class RemoteImageView;
class ProjectGrid;

// One project in the grid: its first floor plan's picture (or "No image"), its name and
// the buttons for its alarm configuration, editing and deleting. A click elsewhere on
// the card opens the project.
class ProjectCard : public QWidget {
    Q_OBJECT
public:
    ProjectCard(const brenmor_client::ProjectInfo& project, std::shared_ptr<PlanImages> images, const QString& baseUrl,
        QWidget* parent = nullptr);

    const brenmor_client::ProjectInfo& project() const { return m_project; }
    RemoteImageView* picture() const { return m_picture; }
    QToolButton* alarmButton() const { return m_alarm; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

signals:
    void opened();
    void alarmConfigRequested();
    void editRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elideName();

    brenmor_client::ProjectInfo m_project;
    RemoteImageView* m_picture;
    QLabel* m_name;
    QToolButton* m_alarm;
    QToolButton* m_edit;
    QToolButton* m_delete;
};

// "My Projects": the signed-in user's projects as a grid of cards that fills while the
// platform delivers them, a search over name, type and location, refresh, add, edit,
// the alarm configuration and delete.
class ProjectListPage : public QWidget {
    Q_OBJECT
public:
    explicit ProjectListPage(ProjectsEnvPtr env, QWidget* parent = nullptr);
    ~ProjectListPage() override;

    // For tests and automation.
    QLineEdit* searchField() const { return m_search; }
    bool loading() const { return m_controller.loading(); }
    // The names of the cards shown, in grid order.
    QStringList shownNames() const;
    ProjectCard* cardOf(const QString& projectId) const;
    bool showsEmptyState() const;

    // Loads the list again (what "Add" and a saved edit do).
    void reload();
    // The pull-to-refresh action: loads the list anew and shows it once complete, then
    // "Project list refreshed"; a failed load keeps the list shown and says why.
    QCoro::Task<> refresh();
    void openProject(const brenmor_client::ProjectInfo& project);
    void editProject(std::optional<brenmor_client::AssetId> id);
    void deleteProject(const brenmor_client::ProjectInfo& project);

signals:
    void loadFinished();

private:
    QCoro::Task<> runEdit(std::optional<brenmor_client::AssetId> id);
    void addCard(const brenmor_client::ProjectInfo& project);
    void removeCards();
    void applySearch();

    ProjectsEnvPtr m_env;
    ProjectListController m_controller;
    QString m_searchText;
    QLabel* m_title;
    QLineEdit* m_search;
    QToolButton* m_refresh;
    QWidget* m_add;
    KitPagedList* m_list;
    ProjectGrid* m_grid;
    QLabel* m_empty;
    QHash<QString, QPointer<ProjectCard>> m_cards;
    CallScope m_calls;
};
