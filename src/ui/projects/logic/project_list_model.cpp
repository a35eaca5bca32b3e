/*
 * Holds the listed projects, filters them by a search text and works out the shape of the grid
 * that shows them. Changes that come from a load carry its generation number and are refused once
 * a newer one has begun, so a late reply cannot mix into another list. Project ids stay unique
 * because both ways of filling the list go through append().
 */
#include "ui/projects/logic/project_list_model.h"

#include "model/platform_labels.h"

#include <algorithm>
#include <cmath>

using brenmor_client::AssetId;
using brenmor_client::ProjectInfo;

quint64 ProjectListModel::beginLoad()
{
    m_projects.clear();
    return ++m_generation;
}

bool ProjectListModel::append(quint64 generation, ProjectInfo project)
{
    if (!isCurrent(generation)) {
        return false;
    }
    // The first entry with an id wins; a later one is dropped, not merged.
    const bool listed = std::any_of(
        m_projects.begin(), m_projects.end(), [&project](const ProjectInfo& p) { return p.id == project.id; });
    if (listed) {
        return false;
    }
    m_projects.push_back(std::move(project));
    return true;
}

bool ProjectListModel::replaceAll(quint64 generation, std::vector<ProjectInfo> projects)
{
    if (!isCurrent(generation)) {
        return false;
    }
    m_projects.clear();
    // Goes through append() so that duplicates are dropped here too; the result is true even when
    // some were.
    for (ProjectInfo& p : projects) {
        append(generation, std::move(p));
    }
    return true;
}

void ProjectListModel::remove(const AssetId& id)
{
    std::erase_if(m_projects, [&id](const ProjectInfo& p) { return p.id == id; });
}

// Ignores case and outer blanks, and a blank search matches everything. The type is tried both as
// stored and as its label in the given language, so either wording finds the project.
bool ProjectListModel::matches(const ProjectInfo& project, const QString& search, AppLanguage language)
{
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty()) {
        return true;
    }
    const auto has = [&wanted](const QString& text) { return text.toLower().contains(wanted); };
    if (has(project.name)) {
        return true;
    }
    if (project.monitoringType && has(*project.monitoringType)) {
        return true;
    }
    if (has(monitoringTypeLabel(language, monitoringTypeCodeFromStoredValue(project.monitoringType)))) {
        return true;
    }
    return project.location && has(*project.location);
}

// The pointers lead into m_projects and hold only until the list next changes; they must not be
// kept across a load, refresh or removal.
std::vector<const ProjectInfo*> ProjectListModel::filtered(const QString& search, AppLanguage language) const
{
    std::vector<const ProjectInfo*> out;
    for (const ProjectInfo& p : m_projects) {
        if (matches(p, search, language)) {
            out.push_back(&p);
        }
    }
    return out;
}

ProjectGridShape ProjectGridShape::forWidth(double width)
{
    ProjectGridShape shape;
    // The small subtraction keeps rounding noise from adding a column: a quotient of 3.0000000001
    // gives 3, not 4. Zero or negative widths still give one column, so the division below is
    // defined.
    const double usable = std::max(0.0, width);
    // n cells take n × cell + (n − 1) × spacing; the fewest n with cell ≤ 240.
    shape.columns = std::max(1, static_cast<int>(std::ceil((usable + kSpacing) / (kMaxCellWidth + kSpacing) - 1e-9)));
    shape.cellWidth = std::max(0.0, (usable - kSpacing * (shape.columns - 1)) / shape.columns);
    return shape;
}

double ProjectGridShape::height(int count) const
{
    if (count <= 0) {
        return 0;
    }
    // Rounds up: 7 projects in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between them and
    // none after the last.
    const int rows = (count + columns - 1) / columns;
    return rows * kCellHeight + (rows - 1) * kSpacing;
}
