#pragma once

#include "core/async/call_scope.h"
#include "ui/workorders/logic/save_workorder_controller.h"
#include "ui/workorders/logic/workorder_rules.h"
#include "ui/workorders/workorder_attachment_picker.h"
#include "ui/workorders/workorder_pickers.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class KitButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace brenmor_client {
class ThingsboardClient;
class WorkorderService;
} // namespace brenmor_client

// The work-order editor. With a non-blank id it edits that work order's title,
// description and type and sends only the changed ones; otherwise it creates one with
// the draft's values, its related entities (all "RELATED") and at most one attachment.
// `saved` is called once after a successful save: the opener closes the page (the
// factory below goes back through the router) and reloads. Leaving the page any other
// way calls nothing.
class SaveWorkorderPage : public QWidget {
    Q_OBJECT

public:
    // What the page asks the user through sheets and dialogs; tests put their own.
    struct Choosers {
        std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor)> entityType;
        std::function<QCoro::Task<std::optional<WorkorderRefSelection>>(
            QWidget* anchor, QString entityType, std::optional<QString> projectId, QStringList excludedIds)>
            reference;
        std::function<QCoro::Task<std::optional<WorkorderAttachmentDraft>>(QWidget* page)> attachment;
    };

    SaveWorkorderPage(brenmor_client::ThingsboardClient& client, std::optional<QString> workorderId,
        std::optional<WorkorderSaveDraft> draft, std::function<void()> saved, QWidget* parent = nullptr);
    ~SaveWorkorderPage() override;

    void setChoosers(Choosers choosers);

    bool editMode() const { return m_controller.editMode(); }
    bool submitting() const { return m_controller.submitting(); }
    QString workorderType() const { return m_controller.workorderType(); }
    const std::vector<WorkorderRefSelection>& references() const { return m_controller.references(); }
    const std::optional<WorkorderAttachmentDraft>& attachment() const { return m_controller.attachment(); }
    QLineEdit* titleBox() const { return m_title; }
    QPlainTextEdit* descriptionBox() const { return m_description; }
    WorkorderTypeCell* typeCell() const { return m_typeCell; }
    KitButton* submitButton() const { return m_submit; }
    QString relationCaption() const; // "No relations" or "(n)"

    void setWorkorderType(const QString& type);
    // The "Add Relation" flow: the entity type, for points and alarms the project first,
    // then the entity (create mode only).
    QCoro::Task<> addReference();
    void removeReference(const WorkorderRefSelection& selection);
    // The attachment row's upload button; a file that cannot be read keeps the old one.
    QCoro::Task<> chooseAttachment();
    void clearAttachment();
    // The bottom button: create or update; a second tap while one runs does nothing.
    QCoro::Task<> submit();

private:
    SaveWorkorderAsk makeAsk();
    void buildForm();
    void rebuildReferences();
    void showAttachment();
    void showSubmitting();

    WorkorderRefLoader m_loader;
    Choosers m_choosers;
    SaveWorkorderController m_controller;
    std::function<void()> m_saved;

    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_description = nullptr;
    WorkorderTypeCell* m_typeCell = nullptr;
    QLabel* m_refCount = nullptr;
    QVBoxLayout* m_refRows = nullptr;
    QLabel* m_attachmentValue = nullptr;
    QToolButton* m_clearAttachment = nullptr;
    KitButton* m_submit = nullptr;
    CallScope m_calls;
};

// The editor for the application, with the signed-in platform client: creating (no id;
// no draft means the empty draft) or editing (the work order's id, with a draft of its
// title, description, type and RELATED references). After a successful save it calls
// `saved` and goes back through the router.
QWidget* makeSaveWorkorderPage(
    std::optional<QString> workorderId, std::optional<WorkorderSaveDraft> draft, std::function<void()> saved = {});
