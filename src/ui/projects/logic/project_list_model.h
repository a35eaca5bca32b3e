#pragma once

#include "core/app_language.h"
#include "platform/project_info.h"

#include <QString>

#include <vector>

// The project list's rules: the list as the platform streams it in, the loads that
// replace one another, the search, and the grid's columns.
class ProjectListModel {
public:
    // Starts a load: the list is emptied and the new load's generation given. A project
    // that an older load delivers afterwards is dropped, so that overlapping loads (a
    // refresh, or a save, during the first load) list each project once.
    quint64 beginLoad();
    // Starts a load that replaces the list only once it is complete (a refresh): the
    // list stays as it is meanwhile, and loads started before are superseded.
    quint64 beginRefresh() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // The list a refresh read, each project once; false (and nothing changes) when a
    // newer load superseded that refresh.
    bool replaceAll(quint64 generation, std::vector<brenmor_client::ProjectInfo> projects);
    // Appends a project of the current load; false (and nothing changes) for a project of
    // an older load or one already listed.
    bool append(quint64 generation, brenmor_client::ProjectInfo project);
    // Removes every project with that id.
    void remove(const brenmor_client::AssetId& id);

    const std::vector<brenmor_client::ProjectInfo>& projects() const { return m_projects; }

    // The search over name, stored type, the type's label in `language` and location,
    // without regard to case; the search text is trimmed first, and an empty one
    // matches every project. Code, manager, phone and description are not searched.
    static bool matches(const brenmor_client::ProjectInfo& project, const QString& search, AppLanguage language);
    std::vector<const brenmor_client::ProjectInfo*> filtered(const QString& search, AppLanguage language) const;

private:
    std::vector<brenmor_client::ProjectInfo> m_projects;
    quint64 m_generation = 0;
};

// The grid of project cards: cells at most 240 wide and exactly 264 high, 8 apart. The
// columns are as many as needed so that no cell is wider than 240.
struct ProjectGridShape {
    int columns = 1;
    double cellWidth = 0;

    static constexpr double kMaxCellWidth = 240;
    static constexpr double kCellHeight = 264;
    static constexpr double kSpacing = 8;

    static ProjectGridShape forWidth(double width);
    // The grid's height for `count` cells.
    double height(int count) const;
};
