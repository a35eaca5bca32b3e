#pragma once

// What the work-order pages are built with: the page context, and the area's editor and
// the detail page's sections (the product's in workorder_pages.cpp, a test's own).

#include "app/pages/page_context.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The sections the detail page embeds: the references go into the header card, the
// events (with the actions card) below it.
struct WorkorderDetailSections {
    QWidget* references = nullptr;
    QWidget* events = nullptr;
    // A newly loaded detail with the rights worked out for it.
    std::function<void(const brenmor_client::WorkorderView& detail, const WorkorderRights& rights)> setDetail;
    // A RELATED reference as the editor takes it, with its shown title (none for a
    // blank id).
    std::function<std::optional<WorkorderRefSelection>(const brenmor_client::WorkorderEntityRef& ref)>
        relatedRefToSelection;
};

struct WorkorderEnv {
    // Navigation and the login service.
    PageContextPtr context;

    // The work-order editor: create (no id; the list opens it without a draft) or edit
    // (the work order's id and its current values). `onSaved` runs when it saved; the
    // page closes itself. Empty: the work-order area's own editor.
    std::function<QWidget*(
        std::optional<QString> id, std::optional<WorkorderSaveDraft> draft, std::function<void()> onSaved)>
        editorPage;

    // The detail page's lower sections (references; events, comments and attachments),
    // made for the shown detail and the user's rights. `reload` asks the page to load
    // the detail again. Empty: plain stand-ins.
    std::function<WorkorderDetailSections(
        const brenmor_client::WorkorderView& detail, const WorkorderRights& rights, std::function<void()> reload)>
        detailSections;
};
using WorkorderEnvPtr = std::shared_ptr<const WorkorderEnv>;

namespace workorders {

// The editor page of the environment, or the area's own editor.
QWidget* makeEditorPage(const WorkorderEnv& env, std::optional<QString> id, std::optional<WorkorderSaveDraft> draft,
    std::function<void()> onSaved);

// Pushes `page` and completes once it has gone (at once when it went already).
QCoro::Task<> pushAndWait(WorkorderEnvPtr env, QWidget* page);

} // namespace workorders
