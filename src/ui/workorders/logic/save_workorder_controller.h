#pragma once

#include "app/async/async_action.h"
#include "ui/workorders/logic/workorder_attachment.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace brenmor_client {
class WorkorderService;
}

// What the editor's flows ask the user through the page's sheets and dialogs: the entity
// type of a relation, one entity of a type (within a project for points and alarms,
// leaving out the excluded ids), and a file to attach. None when cancelled.
struct SaveWorkorderAsk {
    std::function<QCoro::Task<std::optional<QString>>()> entityType;
    std::function<QCoro::Task<std::optional<WorkorderRefSelection>>(
        QString entityType, std::optional<QString> projectId, QStringList excludedIds)>
        reference;
    std::function<QCoro::Task<std::optional<WorkorderAttachmentDraft>>()> attachment;
};

// The work-order editor's values and flows without widgets: with a non-blank id it
// edits that work order (only the changed title, description and type go), otherwise
// it creates one with its related entities and at most one attachment. A flow runs in
// the call scope current when it starts (the page's); once the controller is gone a
// reply changes nothing.
class SaveWorkorderController : public QObject {
    Q_OBJECT
public:
    SaveWorkorderController(brenmor_client::WorkorderService& service, std::optional<QString> workorderId,
        std::optional<WorkorderSaveDraft> draft, SaveWorkorderAsk ask, QObject* parent = nullptr);

    bool editMode() const { return m_editMode; }
    bool submitting() const { return m_save.busy(); }
    const WorkorderSaveDraft& initial() const { return m_initial; }
    const QString& workorderType() const { return m_type; }
    void setWorkorderType(QString type) { m_type = std::move(type); }
    const std::vector<WorkorderRefSelection>& references() const { return m_refs; }
    const std::optional<WorkorderAttachmentDraft>& attachment() const { return m_attachment; }

    // The "Add Relation" flow: the entity type, for points and alarms the project first,
    // then the entity (create mode only).
    QCoro::Task<> addReference();
    void removeReference(const WorkorderRefSelection& selection);
    // A file that cannot be read keeps the earlier one (create mode only).
    QCoro::Task<> chooseAttachment();
    void clearAttachment();
    // Creates or updates with the typed title and description; nothing while a save runs.
    QCoro::Task<> submit(QString title, QString description);

signals:
    void referencesChanged();
    void attachmentChanged();
    // submitting() changed.
    void submittingChanged();
    // The chosen file could not be read, for this reason.
    void attachmentReadFailed(const QString& reason);
    // The save was not sent: a title or description is missing, or nothing changed.
    void missingFields();
    void noChanges();
    // The save went, or failed.
    void saved();
    void saveFailed();

private:
    brenmor_client::WorkorderService& m_service;
    SaveWorkorderAsk m_ask;
    QString m_id;
    bool m_editMode = false;
    WorkorderSaveDraft m_initial;
    QString m_type;
    std::vector<WorkorderRefSelection> m_refs;
    std::optional<WorkorderAttachmentDraft> m_attachment;
    AsyncAction m_pick;
    AsyncAction m_save;
};
