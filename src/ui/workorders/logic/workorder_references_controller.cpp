/*
 * Drives a work order's references: loads their titles, runs the dialogs that add or remove one,
 * and opens what a reference points to. setDetail() comes first, since the other flows read the
 * work order's id and references from m_detail. Dialogs and page jumps are callbacks in m_ask,
 * tested before use because they may be unset, and results go out as signals. Adding or removing
 * does not change m_detail; the owner hears refActionDone and has to pass in a new detail. The
 * controller can be destroyed during a wait, so the dialog flows check a QPointer before touching
 * members again.
 */
#include "ui/workorders/logic/workorder_references_controller.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/platform_error_text.h"
#include "core/async/detached.h"
#include "core/log.h"
#include "platform/project_info.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_references.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <stdexcept>

using namespace brenmor_client;

namespace {

const QString kAssignee = QStringLiteral("ASSIGNEE");
const QString kRelated = QStringLiteral("RELATED");

// Opening a point whose project cannot be found.
struct NoRelatedProject : std::runtime_error {
    // A type of its own lets openErrorText tell this case from other failures; the text given here
    // is not the one shown to the user.
    NoRelatedProject()
        : std::runtime_error("no related project")
    {
    }
};

// An exception_ptr can be examined only by throwing it again, so it must not be null. The specific
// catch has to stand before the general one.
QString openErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NoRelatedProject&) {
        return QStringLiteral("Exception: ") + kWorkorderNoRelatedProject;
    } catch (...) {
        return platformErrorText(error);
    }
}

// Where an opened reference leads.
struct OpenTarget {
    // none is left for a type without a branch in findOpenTarget, such as USER. project is filled
    // for project and point, device for device only.
    enum class Kind { none, project, point, device, unknownDevice };
    Kind kind = Kind::none;
    ProjectInfo project;
    std::optional<WorkorderDeviceTarget> device;
};

// Stands apart from the controller and takes its values by copy, so it can finish after the
// controller is gone. It only loads and saves; moving to another page is left to the caller. The
// client is a plain pointer and has to stay valid throughout.
QCoro::Task<OpenTarget> findOpenTarget(ThingsboardClient* client, QString type, QString id,
    std::optional<QString> relatedProjectId,
    std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)> saveDevice)
{
    if (!client) {
        throw std::runtime_error("not signed in");
    }
    OpenTarget target;
    // Stops before any request is sent. Device ids are not tested here but go to
    // resolveWorkorderDevice as they are.
    if ((type == QLatin1String("PROJECT") || type == QLatin1String("POINT")) && !isPlatformEntityId(id)) {
        throw NoRelatedProject(); // the id names no entity on the platform
    }
    if (type == QLatin1String("PROJECT")) {
        QCoro::Task<ProjectInfo> loading = ProjectInfo::queryById(*client, AssetId(id));
        target.project = co_await std::move(loading);
        target.kind = OpenTarget::Kind::project;
    } else if (type == QLatin1String("POINT")) {
        QCoro::Task<std::optional<QString>> finding = projectIdForPoint(*client, relatedProjectId, id);
        const std::optional<QString> projectId = co_await std::move(finding);
        // Covers both no project at all and a blank id, which could not be queried.
        if (!projectId || projectId->trimmed().isEmpty()) {
            throw NoRelatedProject();
        }
        QCoro::Task<ProjectInfo> loading = ProjectInfo::queryById(*client, AssetId(projectId->trimmed()));
        target.project = co_await std::move(loading);
        target.kind = OpenTarget::Kind::point;
    } else if (type == QLatin1String("DEVICE")) {
        QCoro::Task<std::optional<WorkorderDeviceTarget>> resolving = resolveWorkorderDevice(*client, id);
        target.device = co_await std::move(resolving);
        if (!target.device) {
            // An unknown device is a result and not an exception, so it ends in unknownDevice()
            // and not in openFailed().
            target.kind = OpenTarget::Kind::unknownDevice;
            co_return target;
        }
        // Saved even when the page closes meanwhile: the row is the user's.
        if (saveDevice) {
            // Awaited before the target is returned: if saving fails, the whole opening fails and
            // the device page is not opened.
            QCoro::Task<> saving = saveDevice(target.device->deviceUuid, target.device->entityId, target.device->name);
            co_await std::move(saving);
        }
        target.kind = OpenTarget::Kind::device;
    }
    co_return target;
}

} // namespace

WorkorderReferencesController::WorkorderReferencesController(
    ThingsboardClient* client, WorkorderReferencesAsk ask, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_ask(std::move(ask))
    , m_refAction(AsyncAction::platformText())
    , m_open(openErrorText)
{
    // Each tap starts its own call, as before the controller held them.
    m_refAction.allowOverlap();
    m_open.allowOverlap();
}

void WorkorderReferencesController::setDetail(WorkorderView detail)
{
    // The same detail again (new rights only): its titles are loaded or on their way.
    const bool sameDetail = m_generation > 0 && detail == m_detail;
    // Must come after the comparison above, which needs the old detail. From here on only m_detail
    // is read, as the parameter has been moved from.
    m_detail = std::move(detail);
    // An expanded alarm stays open across a refresh as long as the new detail still contains it.
    if (m_expandedAlarmId && !workorderRelatedAlarmById(*m_expandedAlarmId, m_detail)) {
        m_expandedAlarmId.reset();
    }
    if (!sameDetail) {
        // Ties the load to this detail: if load 1 is still running when another detail starts load
        // 2, the reply to 1 no longer matches and is dropped.
        const int generation = ++m_generation;
        // Only the flag is cleared; the old titles stay in m_displays until the new ones replace
        // them.
        m_displaysLoaded = false;
        runInBackground(loadDisplays(generation, m_detail), QStringLiteral("Work-order reference titles"));
    }
}

// Rewrites the alarm subtitles in another language from the alarms already in the detail, without
// a request. Titles and other types are left as they are. No signal is emitted, so the caller has
// to refresh the view.
void WorkorderReferencesController::relabelAlarms(const AppL10n& l10n)
{
    for (WorkorderRefSelection& display : m_displays) {
        if (display.entityType == QLatin1String("ALARM")) {
            if (const auto alarm = workorderRelatedAlarmById(display.id, m_detail)) {
                display.subtitle = workorderAlarmSubtitle(l10n, *alarm);
            }
        }
    }
}

QCoro::Task<> WorkorderReferencesController::loadDisplays(int generation, WorkorderView detail)
{
    QPointer<WorkorderReferencesController> self(this);
    WorkorderDisplayMap displays;
    // Without a client the map stays empty, yet it is still stored and marked as loaded.
    if (m_client) {
        QCoro::Task<WorkorderDisplayMap> loading = loadRelatedRefDisplays(*m_client, AppL10n::current(), detail);
        displays = co_await std::move(loading);
    }
    // self is tested first because reading m_generation needs a living controller.
    if (!self || generation != m_generation) {
        co_return;
    }
    m_displays = std::move(displays);
    m_displaysLoaded = true;
    emit changed();
    // A slot connected to changed() may have destroyed the controller, so it is checked again
    // before the second signal.
    if (self) {
        emit displaysChanged();
    }
}

QCoro::Task<> WorkorderReferencesController::addRef(QString entityType, QStringList excluded, QString role)
{
    QPointer<WorkorderReferencesController> self(this);
    if (!m_ask.ref) {
        co_return;
    }
    // The choice is made without a project. The ids in excluded go along so that the picker can
    // leave them out.
    QCoro::Task<std::optional<WorkorderRefSelection>> choosing = m_ask.ref(entityType, std::nullopt, excluded);
    const std::optional<WorkorderRefSelection> selection = co_await std::move(choosing);
    // The order matters: m_ask is a member and may be read only once self is known to be alive. No
    // selection means the user backed out.
    if (!self || !selection || !m_ask.confirmAdd) {
        co_return;
    }
    QCoro::Task<bool> confirming = m_ask.confirmAdd(*selection, role);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) {
        co_return;
    }
    // The outcome is not returned from here; runRefAction reports it through refActionDone.
    QCoro::Task<> running = runRefAction({QStringLiteral("ADD"), role, entityType, selection->id});
    co_await std::move(running);
}

QCoro::Task<> WorkorderReferencesController::addRelation()
{
    QPointer<WorkorderReferencesController> self(this);
    if (!m_ask.entityType) {
        co_return;
    }
    QCoro::Task<std::optional<QString>> choosing = m_ask.entityType();
    const std::optional<QString> type = co_await std::move(choosing);
    if (!self || !type) {
        co_return;
    }
    // Points and alarms are picked within a project, so these two types ask for the project first.
    if (*type == QLatin1String("POINT") || *type == QLatin1String("ALARM")) {
        QCoro::Task<> adding = addProjectScoped(*type);
        co_await std::move(adding);
    } else {
        // Ids already linked in the same role and type are excluded, so that the same entity is
        // not offered twice.
        QCoro::Task<> adding = addRef(*type, workorderRefIds(m_detail, kRelated, *type), kRelated);
        co_await std::move(adding);
    }
}

QCoro::Task<> WorkorderReferencesController::addProjectScoped(QString entityType)
{
    QPointer<WorkorderReferencesController> self(this);
    if (!m_ask.ref) {
        co_return;
    }
    // This project only narrows the next choice and is not itself added to the work order, so no
    // ids are excluded.
    QCoro::Task<std::optional<WorkorderRefSelection>> choosingProject
        = m_ask.ref(QStringLiteral("PROJECT"), std::nullopt, {});
    const std::optional<WorkorderRefSelection> project = co_await std::move(choosingProject);
    // With no work-order id there is nothing to add to, so the second dialog is not shown.
    if (!project || !self || m_detail.workorder.id.isEmpty()) {
        co_return;
    }
    // The excluded ids are read after the first dialog has closed, so a detail that arrived
    // meanwhile is taken into account.
    QCoro::Task<std::optional<WorkorderRefSelection>> choosing
        = m_ask.ref(entityType, project->id, workorderRefIds(m_detail, kRelated, entityType));
    const std::optional<WorkorderRefSelection> selection = co_await std::move(choosing);
    if (!selection || !self || !m_ask.confirmAdd) {
        co_return;
    }
    QCoro::Task<bool> confirming = m_ask.confirmAdd(*selection, kRelated);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed) {
        co_return;
    }
    QCoro::Task<> running = runRefAction({QStringLiteral("ADD"), kRelated, entityType, selection->id});
    co_await std::move(running);
}

QCoro::Task<> WorkorderReferencesController::removeRef(WorkorderEntityRef ref)
{
    QPointer<WorkorderReferencesController> self(this);
    if (!m_ask.confirmRemove) {
        co_return;
    }
    QCoro::Task<bool> asking = m_ask.confirmRemove();
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // The stored values go back as they are, untrimmed.
    QCoro::Task<> running = runRefAction({QStringLiteral("REMOVE"), ref.refRole, ref.entityType, ref.entityId});
    co_await std::move(running);
}

QCoro::Task<> WorkorderReferencesController::runRefAction(WorkorderRefActionRequest request)
{
    QPointer<WorkorderReferencesController> self(this);
    // Copied before the call so that the action goes to the work order current at the start, even
    // if setDetail() brings another one meanwhile, and so that the lambda need not hold the
    // controller.
    const QString workorderId = m_detail.workorder.id;
    ThingsboardClient* client = m_client;
    // The success handler is empty because the returned work order is not used here; a failure is
    // only logged.
    QCoro::Task<bool> applying = m_refAction.run<Workorder>(
        [client, workorderId, request] {
            if (!client) {
                throw std::runtime_error("not signed in");
            }
            return client->getWorkorderService().applyRefAction(workorderId, request);
        },
        {}, [](const QString& failure) { debugLog(QStringLiteral("工单操作失败: ") + failure + QLatin1Char('\n')); });
    const bool applied = co_await std::move(applying);
    // Emitted after a failure too, with false, so the owner learns of both outcomes.
    if (self) {
        emit refActionDone(applied);
    }
}

QCoro::Task<> WorkorderReferencesController::openRef(WorkorderEntityRef ref)
{
    if (!isOpenableWorkorderRef(ref, m_detail.relatedAlarms)) {
        co_return;
    }
    // Trimmed for lookup and comparison, unlike in removeRef, which has to send back the stored
    // value.
    const QString id = ref.entityId.trimmed();
    const QString type = ref.entityType;
    if (type == QLatin1String("ALARM")) {
        // Opening an alarm toggles it in place. Only one id is held: with A expanded, opening B
        // closes A, and opening B again closes B.
        if (m_expandedAlarmId == id) {
            m_expandedAlarmId.reset();
        } else {
            m_expandedAlarmId = id;
        }
        emit changed();
        co_return;
    }
    QCoro::Task<> opening = openPlatformRef(type, id);
    co_await std::move(opening);
}

QCoro::Task<> WorkorderReferencesController::openPlatformRef(QString type, QString id)
{
    ThingsboardClient* client = m_client;
    // Read from the detail now, before any wait, so a later setDetail() does not change where this
    // opening leads.
    const std::optional<QString> relatedProjectId = workorderRelatedProjectId(m_detail.refs);
    auto saveDevice = m_ask.saveDevice;
    QCoro::Task<bool> opening = m_open.run<OpenTarget>(
        [client, type, id, relatedProjectId, saveDevice] {
            return findOpenTarget(client, type, id, relatedProjectId, saveDevice);
        },
        [this, id](OpenTarget target) {
            // Only here does the controller act on the result; a jump whose callback is unset is
            // skipped without an error.
            switch (target.kind) {
            case OpenTarget::Kind::project:
                if (m_ask.openProject) {
                    m_ask.openProject(target.project);
                }
                break;
            case OpenTarget::Kind::point:
                if (m_ask.openPoint) {
                    m_ask.openPoint(target.project, {id});
                }
                break;
            case OpenTarget::Kind::device:
                if (m_ask.openDevice) {
                    // Safe to dereference because findOpenTarget sets this kind only after it has
                    // found a device.
                    m_ask.openDevice(*target.device);
                }
                break;
            case OpenTarget::Kind::unknownDevice:
                emit unknownDevice();
                break;
            case OpenTarget::Kind::none:
                break;
            }
        },
        [this, type, id](const QString& failure) {
            debugLog(QStringLiteral("跳转工单关联实体失败(") + type + QLatin1Char(':') + id + QStringLiteral("): ")
                + failure + QLatin1Char('\n'));
            // The text comes from openErrorText, given to m_open in the constructor, so a missing
            // project arrives with its own message.
            emit openFailed(failure);
        });
    co_await std::move(opening);
}
