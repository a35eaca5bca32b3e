#pragma once

#include "core/async/call_scope.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_events_controller.h"
#include "ui/workorders/logic/workorder_rules.h"
#include "ui/workorders/workorder_sections_env.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;
class KitButton;
class WorkorderReferencesSection;

// The lower half of a work order's detail page: the events card (the history as the
// platform records it; comments at first, every event after "Expand"), and, with the
// act right, the actions card, where a comment and one attachment are sent in one call
// that shows "successful" or "failed" and, when it succeeded, asks the page to reload.
// A comment's attachment downloads into "workorder_attachments" of the save folder and
// is opened with the default application when it is of an accepted type (any other file
// is only shown in its folder).
//
// The detail page creates it with the detail it shows, the user's rights and its
// reference section (which names users and entities; may be null), hands it every
// reloaded detail through setDetail(), and reloads when reloadRequested() is sent. The
// comment text and the chosen attachment survive reloads.
class WorkorderEventsSection : public QWidget {
    Q_OBJECT
public:
    WorkorderEventsSection(WorkorderSectionsEnvPtr env, brenmor_client::WorkorderView detail, WorkorderRights rights,
        const WorkorderReferencesSection* references = nullptr, QWidget* parent = nullptr);
    ~WorkorderEventsSection() override;

    void setDetail(brenmor_client::WorkorderView detail, WorkorderRights rights);
    const brenmor_client::WorkorderView& detail() const { return m_detail; }

    // The user's actions, for the buttons and for tests.
    void setEventsExpanded(bool expanded);
    bool eventsExpanded() const { return m_eventsExpanded; }
    void pickAttachment();
    void clearAttachment();
    void setCommentText(const QString& text);
    QString commentText() const;
    const std::optional<brenmor_client::WorkorderAttachmentRequest>& chosenAttachment() const
    {
        return m_controller.attachment();
    }
    void send();
    bool submitting() const { return m_controller.submitting(); }
    // Downloads the attachment of the event with this id (ignored when there is none).
    void downloadAttachment(const QString& eventId);

    // The lines the panels show, for tests: per shown event its label (empty when it
    // continues a run), then its lines.
    QStringList shownEventTexts() const;

signals:
    // A comment was sent: the page reloads the detail.
    void reloadRequested();
    // A download finished: the saved file and whether it was handed to the default
    // application.
    void attachmentSaved(QString path, bool opened);

private:
    WorkorderEventsAsk makeAsk();
    void rebuild();
    // The row of an event's attachment: its name and the download button; adds what
    // tests read back to `texts`.
    QWidget* attachmentRow(const brenmor_client::WorkorderEvent& event, QWidget* parent, QStringList& texts);
    void updateActionButtons();

    WorkorderSectionsEnvPtr m_env;
    brenmor_client::WorkorderView m_detail;
    WorkorderRights m_rights;
    QPointer<const WorkorderReferencesSection> m_references;
    bool m_eventsExpanded = false;
    QVBoxLayout* m_eventsLayout = nullptr;
    QWidget* m_eventsBody = nullptr;
    QWidget* m_actionsCard = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    KitButton* m_attachButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    KitButton* m_sendButton = nullptr;
    WorkorderEventsController m_controller;
    CallScope m_calls;
};
