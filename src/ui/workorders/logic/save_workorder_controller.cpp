/*
 * Runs the work-order editor's flows as coroutines on the values held in the controller: relations
 * and one attachment are gathered through the callbacks, and submit() turns them into one update
 * or create request. The id given at construction settles the mode for good, and edit mode ignores
 * the relation and attachment choosers. File choices and saves run through two separate actions,
 * so a running save does not count as a running choice. After a wait a flow checks that the
 * controller still exists before it touches a member, and the outcome is told through signals.
 */
#include "ui/workorders/logic/save_workorder_controller.h"

#include "core/error_text.h"
#include "core/log.h"
#include "platform/workorder_service.h"

#include <QPointer>

#include <algorithm>

using namespace brenmor_client;

namespace {

// Both actions get their failure text from here; the text reaches the log, and for a file choice
// also the attachmentReadFailed signal.
AsyncAction::ErrorText plainText()
{
    return [](std::exception_ptr failure) { return exceptionText(std::move(failure)); };
}

} // namespace

// An id of spaces only trims to empty and gives create mode. The initialisers read earlier members
// (m_editMode reads m_id, m_type and m_refs read m_initial), so the declaration order in the class
// has to stay as it is.
SaveWorkorderController::SaveWorkorderController(WorkorderService& service, std::optional<QString> workorderId,
    std::optional<WorkorderSaveDraft> draft, SaveWorkorderAsk ask, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_ask(std::move(ask))
    , m_id(workorderId.value_or(QString()).trimmed())
    , m_editMode(!m_id.isEmpty())
    , m_initial(draft.value_or(WorkorderSaveDraft()).normalised())
    , m_type(m_initial.workorderType)
    , m_refs(m_initial.refs)
    , m_pick(plainText())
    , m_save(plainText())
{
    // A second file choice may start while one is still pending; submit(), by contrast, turns away
    // a second save itself.
    m_pick.allowOverlap();
    connect(&m_save, &AsyncAction::changed, this, &SaveWorkorderController::submittingChanged);
}

QCoro::Task<> SaveWorkorderController::addReference()
{
    if (m_editMode || !m_ask.entityType || !m_ask.reference) {
        co_return;
    }
    // The controller may be destroyed while a sheet is open, so each wait below is followed by a
    // check of this pointer before any member is read. A cancelled sheet ends the flow at the same
    // checks.
    QPointer<SaveWorkorderController> self(this);
    QCoro::Task<std::optional<QString>> choosingType = m_ask.entityType();
    const std::optional<QString> type = co_await std::move(choosingType);
    if (!self || !type) {
        co_return;
    }
    // For "POINT" the user first picks a "PROJECT", asked without scope or exclusions, and its id
    // then limits the second question. Other types go straight to that question with no scope.
    std::optional<QString> projectScope;
    if (*type == QLatin1String("POINT") || *type == QLatin1String("ALARM")) {
        QCoro::Task<std::optional<WorkorderRefSelection>> choosingProject
            = m_ask.reference(QStringLiteral("PROJECT"), std::nullopt, QStringList());
        const std::optional<WorkorderRefSelection> project = co_await std::move(choosingProject);
        if (!self || !project) {
            co_return;
        }
        projectScope = project->id;
    }
    // Collected after the earlier waits, so relations added or removed while those sheets were
    // open are counted.
    const QStringList excluded = workorderRefIdsOfType(m_refs, *type);
    QCoro::Task<std::optional<WorkorderRefSelection>> choosing = m_ask.reference(*type, projectScope, excluded);
    const std::optional<WorkorderRefSelection> chosen = co_await std::move(choosing);
    if (!self || !chosen) {
        co_return;
    }
    if (addWorkorderRef(m_refs, *chosen)) {
        emit referencesChanged();
    }
}

void SaveWorkorderController::removeReference(const WorkorderRefSelection& selection)
{
    const auto before = m_refs.size();
    // Removes every entry that refers to the same entity; comparing sizes keeps the signal back
    // when none matched.
    std::erase_if(m_refs, [&](const WorkorderRefSelection& r) { return r.sameReference(selection); });
    if (m_refs.size() != before) {
        emit referencesChanged();
    }
}

QCoro::Task<> SaveWorkorderController::chooseAttachment()
{
    if (m_editMode || !m_ask.attachment) {
        co_return;
    }
    // The step captures its own copy of the callback and so does not reach through the controller
    // to call it.
    auto pick = m_ask.attachment;
    QCoro::Task<bool> picking = m_pick.run<std::optional<WorkorderAttachmentDraft>>([pick] { return pick(); },
        [this](std::optional<WorkorderAttachmentDraft> picked) {
            // A cancelled choice arrives as an empty value and leaves the present attachment in
            // place without a signal.
            if (picked) {
                m_attachment = std::move(picked);
                emit attachmentChanged();
            }
        },
        [this](const QString& failure) {
            debugLog(QStringLiteral("读取工单附件失败: ") + failure);
            emit attachmentReadFailed(failure);
        });
    co_await std::move(picking);
}

void SaveWorkorderController::clearAttachment()
{
    m_attachment.reset();
    emit attachmentChanged();
}

QCoro::Task<> SaveWorkorderController::submit(QString title, QString description)
{
    if (m_save.busy()) {
        co_return;
    }
    if (title.trimmed().isEmpty() || description.trimmed().isEmpty()) {
        emit missingFields();
        co_return;
    }
    QPointer<SaveWorkorderController> self(this);
    // The request step captures the service and not the controller, so sending does not depend on
    // the controller's lifetime.
    WorkorderService* service = &m_service;
    // A failure is told after the page shows itself idle again.
    const auto failedWith = [this](QString logPrefix) {
        return [this, logPrefix](const QString& failure) {
            debugLog(logPrefix + failure + QLatin1Char('\n'));
            emit saveFailed();
        };
    };
    bool ok = false;
    if (m_editMode) {
        // Compares against the values the editor opened with, which is how an unchanged form is
        // noticed before anything is sent.
        WorkorderUpdateOutcome outcome = workorderUpdateRequest(m_initial, title, description, m_type);
        if (outcome.problem == WorkorderSubmitProblem::missingTitleOrDescription) {
            emit missingFields();
            co_return;
        }
        if (outcome.problem == WorkorderSubmitProblem::noChanges) {
            emit noChanges();
            co_return;
        }
        const QString id = m_id;
        // A lambda's captures are const, so the request sits behind a shared pointer from which it
        // can be moved out. It is spent after one call, so the step must not be run twice.
        auto request = std::make_shared<WorkorderUpdateRequest>(std::move(outcome.request));
        QCoro::Task<bool> updating = m_save.run<Workorder>(
            [service, id, request] { return service->updateWorkorder(id, std::move(*request)); }, {},
            failedWith(QStringLiteral("保存工单失败: ")));
        ok = co_await std::move(updating);
    } else {
        std::optional<WorkorderAttachmentRequest> attachment;
        if (m_attachment) {
            attachment = m_attachment->toRequest();
        }
        WorkorderCreateOutcome outcome
            = workorderCreateRequest(title, description, m_type, m_refs, std::move(attachment));
        // In create mode every problem is reported as missing fields.
        if (outcome.problem != WorkorderSubmitProblem::none) {
            emit missingFields();
            co_return;
        }
        // The request (with the attachment's text) is handed over to the call.
        auto request = std::make_shared<WorkorderCreateRequest>(std::move(outcome.request));
        QCoro::Task<bool> creating
            = m_save.run<Workorder>([service, request] { return service->createWorkorder(std::move(*request)); }, {},
                failedWith(QStringLiteral("创建工单失败: ")));
        ok = co_await std::move(creating);
    }
    // A failure was already told by the handler, so only success is left to announce, and only if
    // the controller outlived the wait.
    if (ok && self) {
        emit saved();
    }
}
