#pragma once

#include "core/async/call_scope.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_references_controller.h"
#include "ui/workorders/logic/workorder_rules.h"
#include "ui/workorders/workorder_sections_env.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// The reference sections of a work order's detail page: "Assignees", "Related Entities"
// and the collapsible "Collaborators", one cell per reference with its title, subtitle
// and icon. With the section's right a reference is added through the selector sheets
// (points and alarms through their project) after a confirmation, and removed after
// one; each change is one platform call that shows "successful" or "failed" and, when
// it succeeded, asks the page to reload. A related project, point or device opens its
// page; a related alarm opens its card inline.
//
// The detail page creates it with the detail it shows and the user's rights, hands it
// every reloaded detail through setDetail(), and reloads when reloadRequested() is sent.
class WorkorderReferencesSection : public QWidget {
    Q_OBJECT
public:
    WorkorderReferencesSection(WorkorderSectionsEnvPtr env, brenmor_client::WorkorderView detail,
        WorkorderRights rights, QWidget* parent = nullptr);
    ~WorkorderReferencesSection() override;

    // A newly loaded detail and the rights worked out for it: the titles of the related
    // entities are fetched again (the answer of an older detail is dropped; the same
    // detail again only changes the rights); an open alarm card stays open while its
    // alarm is still related.
    void setDetail(brenmor_client::WorkorderView detail, WorkorderRights rights);
    const brenmor_client::WorkorderView& detail() const { return m_controller.detail(); }

    // A related reference as the editor takes it (with its shown title and subtitle),
    // none for a blank id.
    std::optional<WorkorderRefSelection> relatedRefToSelection(const brenmor_client::WorkorderEntityRef& ref) const;
    // The shown title and subtitle of a reference (the events section names entities
    // with them too).
    QString entityDisplayTitle(const QString& entityType, const QString& entityId) const;
    QString entityDisplaySubtitle(const QString& entityType, const QString& entityId) const;
    // Whether the related titles of the current detail have arrived.
    bool displaysLoaded() const { return m_controller.displaysLoaded(); }

    // The user's actions, for the buttons and for tests.
    void addAssignee();
    void addCollaborator();
    void addRelation();
    void removeRef(const brenmor_client::WorkorderEntityRef& ref);
    void openRef(const brenmor_client::WorkorderEntityRef& ref);
    void setCollaboratorsExpanded(bool expanded);
    bool collaboratorsExpanded() const { return m_collaboratorsExpanded; }
    std::optional<QString> expandedAlarmId() const { return m_controller.expandedAlarmId(); }

signals:
    // An add or remove succeeded: the page reloads the detail.
    void reloadRequested();
    // The related titles of the current detail have arrived.
    void displaysChanged();

private:
    WorkorderReferencesAsk makeAsk();
    QCoro::Task<bool> confirmAdd(WorkorderRefSelection selection, QString role);
    void rebuild();
    QWidget* buildSection(const QString& role);
    QWidget* buildCell(const brenmor_client::WorkorderEntityRef& ref, bool border, bool mayRemove);

    WorkorderSectionsEnvPtr m_env;
    WorkorderRights m_rights;
    bool m_collaboratorsExpanded = false;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    WorkorderReferencesController m_controller;
    CallScope m_calls;
};
