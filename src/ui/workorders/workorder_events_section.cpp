#include "ui/workorders/workorder_events_section.h"

#include "ui/workorders/workorder_references_section.h"

#include <QEvent>
#include <QVBoxLayout>

using namespace brenmor_client;

WorkorderEventsSection::WorkorderEventsSection(WorkorderSectionsEnvPtr env, WorkorderView detail,
    WorkorderRights rights, const WorkorderReferencesSection* references, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_detail(std::move(detail))
    , m_rights(rights)
    , m_references(references)
{
    new QVBoxLayout(this);
}

WorkorderEventsSection::~WorkorderEventsSection() = default;

void WorkorderEventsSection::setDetail(WorkorderView detail, WorkorderRights rights)
{
    m_detail = std::move(detail);
    m_rights = rights;
}

void WorkorderEventsSection::setEventsExpanded(bool expanded)
{
    m_eventsExpanded = expanded;
}
void WorkorderEventsSection::pickAttachment()
{
}
void WorkorderEventsSection::clearAttachment()
{
    m_attachment.reset();
}
void WorkorderEventsSection::setCommentText(const QString&)
{
}
QString WorkorderEventsSection::commentText() const
{
    return {};
}
void WorkorderEventsSection::send()
{
}
void WorkorderEventsSection::downloadAttachment(const QString&)
{
}
QStringList WorkorderEventsSection::shownEventTexts() const
{
    return {};
}
void WorkorderEventsSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}
