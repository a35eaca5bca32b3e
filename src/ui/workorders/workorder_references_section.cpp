#include "ui/workorders/workorder_references_section.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace brenmor_client;

WorkorderReferencesSection::WorkorderReferencesSection(
    WorkorderSectionsEnvPtr env, WorkorderView detail, WorkorderRights rights, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_detail(std::move(detail))
    , m_rights(rights)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

WorkorderReferencesSection::~WorkorderReferencesSection() = default;

void WorkorderReferencesSection::setDetail(WorkorderView detail, WorkorderRights rights)
{
    m_detail = std::move(detail);
    m_rights = rights;
}

std::optional<WorkorderRefSelection> WorkorderReferencesSection::relatedRefToSelection(const WorkorderEntityRef&) const
{
    return std::nullopt;
}

QString WorkorderReferencesSection::entityDisplayTitle(const QString&, const QString& entityId) const
{
    return entityId;
}

QString WorkorderReferencesSection::entityDisplaySubtitle(const QString&, const QString&) const
{
    return {};
}

void WorkorderReferencesSection::addAssignee()
{
}
void WorkorderReferencesSection::addCollaborator()
{
}
void WorkorderReferencesSection::addRelation()
{
}
void WorkorderReferencesSection::removeRef(const WorkorderEntityRef&)
{
}
void WorkorderReferencesSection::openRef(const WorkorderEntityRef&)
{
}
void WorkorderReferencesSection::setCollaboratorsExpanded(bool expanded)
{
    m_collaboratorsExpanded = expanded;
}

void WorkorderReferencesSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}
