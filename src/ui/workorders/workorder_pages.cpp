/*
 * Connects the work-order pages to the application. One function builds the environment through
 * which pages get the editor and the detail sections; the other registers factories that either
 * hand this environment to the list or open the editor with a prepared draft. Registration only
 * stores the factories, and the widgets are made when one of them is called.
 */
#include "ui/workorders/workorder_pages.h"

#include "app/router/page_registry.h"
#include "ui/workorders/save_workorder_page.h"
#include "ui/workorders/workorder_events_section.h"
#include "ui/workorders/workorder_list_page.h"
#include "ui/workorders/workorder_references_section.h"

#include <QObject>
#include <QPointer>

WorkorderEnvPtr productWorkorderEnv(const PageContextPtr& context)
{
    auto e = std::make_shared<WorkorderEnv>();
    e->context = context;
    e->editorPage
        = [](std::optional<QString> id, std::optional<WorkorderSaveDraft> draft, std::function<void()> onSaved) {
              return makeSaveWorkorderPage(std::move(id), std::move(draft), std::move(onSaved));
          };
    // Captures the context rather than `e`: a function stored in the environment that held its own
    // shared pointer would keep the environment alive forever.
    e->detailSections = [context](const brenmor_client::WorkorderView& detail, const WorkorderRights& rights,
                            std::function<void()> reload) {
        WorkorderSectionsEnvPtr sectionsEnv = productWorkorderSectionsEnv(context);
        auto* references = new WorkorderReferencesSection(sectionsEnv, detail, rights);
        // The events section takes the references section as an argument, so the references must
        // be built first.
        auto* events = new WorkorderEventsSection(sectionsEnv, detail, rights, references);
        QObject::connect(references, &WorkorderReferencesSection::reloadRequested, references, reload);
        QObject::connect(events, &WorkorderEventsSection::reloadRequested, events, reload);
        WorkorderDetailSections sections;
        sections.references = references;
        sections.events = events;
        // The callbacks below can outlive the widgets, so they hold them weakly and check before
        // each use.
        QPointer<WorkorderReferencesSection> refs(references);
        QPointer<WorkorderEventsSection> evs(events);
        sections.setDetail = [refs, evs](const brenmor_client::WorkorderView& d, const WorkorderRights& r) {
            if (refs) {
                refs->setDetail(d, r);
            }
            if (evs) {
                evs->setDetail(d, r);
            }
        };
        sections.relatedRefToSelection
            = [refs](const brenmor_client::WorkorderEntityRef& ref) -> std::optional<WorkorderRefSelection> {
            if (refs) {
                return refs->relatedRefToSelection(ref);
            }
            // With the section gone the selection is built from the trimmed id and the type alone,
            // without a title.
            return workorderRefSelectionFrom(ref.entityId.trimmed(), ref.entityType, std::nullopt);
        };
        return sections;
    };
    return e;
}

void registerWorkorderPages(PageRegistry& pages, const PageContextPtr& context)
{
    const WorkorderEnvPtr env = productWorkorderEnv(context);
    pages.set(QStringLiteral("workorder"), [env](const RouteMatch&) { return new WorkorderListPage(env); });
    pages.set(pageroutes::alarmWorkorder, [](const brenmor_client::AlarmInfo& alarm) {
        return makeSaveWorkorderPage(std::nullopt, workorderDraftFromAlarm(alarm));
    });
    pages.set(pageroutes::createWorkorder, [](const ProjectWorkorderDraft& from) {
        WorkorderSaveDraft draft;
        draft.title = from.title;
        draft.description = from.description;
        draft.workorderType = from.workorderType;
        // A draft whose reference yields no selection still opens the editor, just with an empty
        // reference list.
        if (auto ref = workorderRefSelectionFrom(from.refId, from.refEntityType, from.refTitle)) {
            draft.refs.push_back(*ref);
        }
        return makeSaveWorkorderPage(std::nullopt, draft);
    });
}
