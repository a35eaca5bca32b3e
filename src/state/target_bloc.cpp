/*
 * Holds the shown targets and carries each edit through the same path: publish the change, call
 * the device through the repository, then call back, undo on failure and fetch the list again. The
 * asynchronous events run a matching InScope coroutine inside m_calls, which close() ends. All
 * handlers share m_state and build each new version from its current value, so changes made by
 * others during a wait survive. After a wait, a handler tests stopped() before it touches the
 * holder again. Deletion differs: the list changes once the device has agreed.
 */
#include "state/target_bloc.h"

#include "core/async/detached.h"
#include "core/log.h"
#include "core/safe_parse.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

namespace {

// Works on a copy, so the published list stays as it is. The loop runs on after a match because
// duplicate ids are all replaced; an unknown id gives back an equal list, which publish() then
// drops.
QList<Target> replaced(const QList<Target>& targets, const QString& id, const Target& by)
{
    QList<Target> out = targets;
    for (Target& t : out) {
        if (t.targetId == id) {
            t = by;
        }
    }
    return out;
}

// Keeps the order of the remaining targets and ignores ids that are not in the list, so it can be
// applied to a list that has changed since the ids were collected.
QList<Target> without(const QList<Target>& targets, const QStringList& ids)
{
    QList<Target> out;
    out.reserve(targets.size());
    for (const Target& t : targets) {
        if (!ids.contains(t.targetId)) {
            out.append(t);
        }
    }
    return out;
}

// The target that stands in for an id the list does not know: no name, camera 0, no
// distance, empty model and the default ROI.
Target placeholder(const QString& id)
{
    // The empty rectangle stands for no view selection; the id is passed on so that the request
    // still names the target the caller asked for.
    return Target::create(QString(), QRectF(), id);
}

// The error text of a failed ROI move: for an HTTP failure the device's (or the
// platform's) error text, else the failure's own message; the text of any other failure.
QString roiFailureText(std::exception_ptr failure)
{
    // An empty result means the failure did not come from the HTTP transport, and the general text
    // below applies.
    if (auto text = transportErrorText(failure)) {
        return *text;
    }
    return deviceCallErrorText(failure);
}

} // namespace

TargetBloc::TargetBloc(TargetRepository repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
    // Registration lets Qt carry a TargetState in queued signal deliveries, where the argument is
    // copied by its registered type.
    qRegisterMetaType<TargetState>();
}

TargetBloc::~TargetBloc() = default;

// The flag is set before the scope ends, so a handler that runs on because of end() already finds
// the holder closed and publishes nothing.
void TargetBloc::close()
{
    m_closed = true;
    m_calls.end();
}

// Used after each wait that is followed by work on the holder. The pointer is tested first,
// because m_closed can be read only while the object exists.
bool TargetBloc::stopped(const QPointer<TargetBloc>& self)
{
    return !self || self->m_closed;
}

// The one place that assigns m_state. Dropping equal states lets callers publish without comparing
// first, and assigning before emitting means a slot that reads state() sees the new value. Slots
// connected directly run inside this call and may send further events or close the holder.
void TargetBloc::publish(TargetState state)
{
    if (m_closed || state == m_state) {
        return;
    }
    m_state = std::move(state);
    emit stateChanged(m_state);
}

// Changes the list alone: the selection, the loading flag and the initialisation marks carry over,
// even for ids that the new list no longer holds.
void TargetBloc::publishTargets(QList<Target> targets)
{
    TargetState state = m_state;
    state.targets = std::move(targets);
    publish(std::move(state));
}

// The pointer and the repository are parameters, so they live in the coroutine's frame and the
// fetch does not depend on the holder while it waits. The result tells whether the fetch
// succeeded, not whether the list was shown: a holder closed meanwhile still gives true.
QCoro::Task<bool> TargetBloc::reload(QPointer<TargetBloc> self, TargetRepository repository)
{
    std::exception_ptr failure;
    QList<Target> targets;
    try {
        QCoro::Task<QList<Target>> load = repository.loadTargets();
        targets = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("加载标靶失败: ") + deviceCallErrorText(failure));
        co_return false;
    }
    debugLog(QStringLiteral("加载标靶成功: %1").arg(targets.size()));
    if (self && !self->m_closed) {
        self->publishTargets(std::move(targets));
    }
    co_return true;
}

QCoro::Task<> TargetBloc::requestTargets()
{
    return endingQuietly(m_calls.run([&] { return requestTargetsInScope(); }));
}

QCoro::Task<> TargetBloc::requestTargetsInScope()
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    TargetState loading = m_state;
    loading.isLoading = true;
    publish(std::move(loading));
    QCoro::Task<bool> load = reload(self, m_repository);
    co_await std::move(load);
    if (stopped(self)) {
        co_return;
    }
    // Starts again from m_state, because reload() has published a new list since; reusing the
    // earlier copy would bring the old list back. The result of the reload is not looked at, so
    // the flag is cleared after a failed fetch too.
    TargetState done = m_state;
    done.isLoading = false;
    publish(std::move(done));
}

QCoro::Task<> TargetBloc::loadTargetsFromCache()
{
    return endingQuietly(m_calls.run([&] { return loadTargetsFromCacheInScope(); }));
}

QCoro::Task<> TargetBloc::loadTargetsFromCacheInScope()
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    // This copy lives in the coroutine's frame, so the read does not lean on a member of a holder
    // that may go during the wait.
    TargetRepository repository = m_repository;
    QCoro::Task<std::optional<QList<Target>>> read = repository.getTargetsCache();
    std::optional<QList<Target>> cached = co_await std::move(read);
    if (stopped(self) || !cached) {
        co_return;
    }
    publishTargets(std::move(*cached));
}

// The id is not checked against the list, so a target can be selected before it appears there. No
// value clears the selection, and selecting the same id again publishes nothing.
void TargetBloc::targetSelected(std::optional<QString> id)
{
    TargetState state = m_state;
    state.selectedTargetId = std::move(id);
    publish(std::move(state));
}

QCoro::Task<> TargetBloc::targetCreated(Target target, TextCallback onSuccess, TextCallback onError)
{
    // The lambda refers to this function's own parameters, so it has to be called before the
    // function returns; the moved values then live in the frame of the coroutine it starts. The
    // other events with arguments follow the same pattern.
    return endingQuietly(
        m_calls.run([&] { return targetCreatedInScope(std::move(target), std::move(onSuccess), std::move(onError)); }));
}

// Shows the target before the device knows it. Two kinds of trouble are kept apart: an exception
// means the target was not saved and is taken out again, while a returned ApiError means it was
// saved but its placement failed, which counts as success.
QCoro::Task<> TargetBloc::targetCreatedInScope(Target target, TextCallback onSuccess, TextCallback onError)
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    const QString id = target.targetId;
    TargetState shown = m_state;
    shown.targets.append(target);
    shown.selectedTargetId = id;
    publish(std::move(shown));

    TargetRepository repository = m_repository;
    std::exception_ptr failure;
    std::optional<ApiError> placement;
    try {
        QCoro::Task<std::optional<ApiError>> save = repository.saveTarget(target);
        placement = co_await std::move(save);
    } catch (...) {
        // The failure is carried out of the handler, since co_await is not allowed inside a catch
        // block and the reload below is shared by both outcomes.
        failure = std::current_exception();
    }
    if (stopped(self)) {
        co_return;
    }
    if (!failure) {
        if (onSuccess) {
            // Full success passes no value, a placement error with the message "x" passes "x", and
            // one without a message passes an empty string, so the caller can still tell it from
            // full success.
            onSuccess(placement ? std::optional<QString>(placement->message.value_or(QString())) : std::nullopt);
        }
    } else {
        const QString text = deviceCallErrorText(failure);
        debugLog(QStringLiteral("创建标靶失败: ") + text);
        if (onError) {
            onError(text);
        }
        // The callback is outside code and may have closed or destroyed the holder, so the test is
        // repeated before the list is touched.
        if (stopped(self)) {
            co_return;
        }
        TargetState back = m_state;
        back.targets = without(back.targets, {id});
        // The selection is cleared only if it is still on the failed target; another target chosen
        // during the wait stays selected.
        if (back.selectedTargetId == id) {
            back.selectedTargetId.reset();
        }
        publish(std::move(back));
    }
    if (stopped(self)) {
        co_return;
    }
    // Reached after success and failure alike, so the list ends up as the device reports it.
    QCoro::Task<bool> load = reload(self, repository);
    co_await std::move(load);
}

QCoro::Task<> TargetBloc::targetUpdated(Target target, std::function<void()> onSuccess, TextCallback onError)
{
    return endingQuietly(
        m_calls.run([&] { return targetUpdatedInScope(std::move(target), std::move(onSuccess), std::move(onError)); }));
}

QCoro::Task<> TargetBloc::targetUpdatedInScope(Target target, std::function<void()> onSuccess, TextCallback onError)
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    const QString id = target.targetId;
    // The first target with this id is remembered as the value to go back to. It stays empty for
    // an unknown id, and then nothing is restored.
    std::optional<Target> previous;
    for (const Target& t : m_state.targets) {
        if (t.targetId == id) {
            previous = t;
            break;
        }
    }
    publishTargets(replaced(m_state.targets, id, target));

    TargetRepository repository = m_repository;
    bool failed = false;
    std::optional<QString> errorText;
    try {
        QCoro::Task<std::optional<ApiError>> update = repository.updateTarget(target);
        const std::optional<ApiError> refused = co_await std::move(update);
        // A refusal comes back as a value and may carry no message, in which case onError gets no
        // text; other failures arrive as exceptions and always have one.
        if (refused) {
            failed = true;
            errorText = refused->message;
        }
    } catch (...) {
        failed = true;
        errorText = deviceCallErrorText(std::current_exception());
        debugLog(QStringLiteral("保存标靶失败: ") + *errorText);
    }
    if (stopped(self)) {
        co_return;
    }
    if (!failed) {
        if (onSuccess) {
            onSuccess();
        }
    } else {
        if (onError) {
            onError(errorText);
        }
        if (stopped(self)) {
            co_return;
        }
        if (previous) {
            // The old value is put into the current list, not into a saved copy of it. If the
            // target has left the list meanwhile, nothing matches and it does not come back.
            publishTargets(replaced(m_state.targets, id, *previous));
        }
    }
    if (stopped(self)) {
        co_return;
    }
    QCoro::Task<bool> load = reload(self, repository);
    co_await std::move(load);
}

QCoro::Task<> TargetBloc::targetROIMoved(QString targetId, QRectF rect, TextCallback onError)
{
    return endingQuietly(
        m_calls.run([&] { return targetROIMovedInScope(std::move(targetId), std::move(rect), std::move(onError)); }));
}

QCoro::Task<> TargetBloc::targetROIMovedInScope(QString targetId, QRectF rect, TextCallback onError)
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    TargetRepository repository = m_repository;
    std::optional<Target> found;
    for (const Target& t : m_state.targets) {
        if (t.targetId == targetId) {
            found = t;
            break;
        }
    }
    // An id missing from the list suggests the list is out of date, so it is fetched again instead
    // of sending a move. The callback follows a successful fetch; a failed one ends with its log
    // entry.
    if (!found) {
        QCoro::Task<bool> load = reload(self, repository);
        const bool loaded = co_await std::move(load);
        if (!loaded || stopped(self)) {
            co_return;
        }
        if (onError) {
            onError(std::nullopt);
        }
        co_return;
    }
    // The move is made on a new value, so `found` keeps the old rectangle and ROI for the restore
    // at the end.
    const Target moved = found->copyWith({.rect = rect});
    publishTargets(replaced(m_state.targets, targetId, moved));

    std::exception_ptr failure;
    try {
        QCoro::Task<DeviceHttpResponse> send = repository.api().setTargets({moved});
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    // After success there is nothing left to do, because the list already shows the moved target.
    if (!failure || stopped(self)) {
        co_return;
    }
    const QString text = roiFailureText(failure);
    debugLog(QStringLiteral("保存ROI失败: ") + text);
    if (onError) {
        onError(text);
    }
    if (stopped(self)) {
        co_return;
    }
    publishTargets(replaced(m_state.targets, targetId, *found));
}

QCoro::Task<> TargetBloc::targetDeleted(QString targetId)
{
    return endingQuietly(m_calls.run([&] { return targetDeletedInScope(std::move(targetId)); }));
}

QCoro::Task<> TargetBloc::targetDeletedInScope(QString targetId)
{
    if (m_closed) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    // Collected before the wait, so the device and the list lose the same ids. Example: with B and
    // C linked to A, deleting A gives A, B, C. The links are followed one level, so a target D
    // linked to B is not included.
    QStringList ids {targetId};
    for (const Target& t : m_state.targets) {
        if (t.linkId == targetId) {
            ids.append(t.targetId);
        }
    }
    TargetRepository repository = m_repository;
    std::exception_ptr failure;
    try {
        QCoro::Task<> remove = repository.deleteTargets(ids);
        co_await std::move(remove);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("删除Target失败: ") + deviceCallErrorText(failure));
        co_return;
    }
    if (stopped(self)) {
        co_return;
    }
    TargetState state = m_state;
    state.targets = without(state.targets, ids);
    // A linked target may be the selected one, so the selection is tested against all the removed
    // ids and not just the requested one.
    if (state.selectedTargetId && ids.contains(*state.selectedTargetId)) {
        state.selectedTargetId.reset();
    }
    publish(std::move(state));
}

QCoro::Task<> TargetBloc::targetsBatchInitializeRequest(QStringList targetIds)
{
    return endingQuietly(m_calls.run([&] { return targetsBatchInitializeRequestInScope(std::move(targetIds)); }));
}

QCoro::Task<> TargetBloc::targetsBatchInitializeRequestInScope(QStringList targetIds)
{
    if (m_closed || targetIds.isEmpty()) {
        co_return;
    }
    QPointer<TargetBloc> self(this);
    TargetState marked = m_state;
    // One time is taken for the whole batch, and it replaces the time of an earlier request for
    // the same id.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& id : targetIds) {
        marked.initializingTargets.insert(id, now);
    }
    publish(std::move(marked));

    Json items = Json::array();
    for (const QString& id : targetIds) {
        std::optional<Target> known;
        for (const Target& t : m_state.targets) {
            if (t.targetId == id) {
                known = t;
                break;
            }
        }
        // An id the list does not know is still sent, with the placeholder's values, so the
        // request holds one item for each requested id.
        const Target target = known ? *known : placeholder(id);
        Json item = Json::object();
        item["targetId"] = toStdString(id);
        item["cameraId"] = target.cameraId;
        item["name"] = toStdString(target.name);
        item["roi"] = target.roi.toJson();
        // An unknown distance is sent as JSON null, so the key is present in every item.
        item["actualMeasureDistance"] = target.actualMeasureDistance ? Json(*target.actualMeasureDistance) : Json();
        items.push_back(std::move(item));
    }
    Json params = Json::object();
    params["targets"] = std::move(items);

    TargetRepository repository = m_repository;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonValue> call
            = repository.initializeTarget(WyApiClient::envelope(QStringLiteral("initRefTargets"), params));
        const JsonValue reply = co_await std::move(call);
        debugLog(QStringLiteral("批量初始化结果: ") + reply.toString());
    } catch (...) {
        failure = std::current_exception();
    }
    // A successful call says only that the request was taken. The ids stay marked as initialising
    // until a result reaches targetInitializeSucceeded or targetInitializeFailed.
    if (!failure || stopped(self)) {
        co_return;
    }
    const QString text = deviceCallErrorText(failure);
    debugLog(QStringLiteral("初始化失败: ") + text);
    for (const QString& id : targetIds) {
        targetInitializeFailed(id, text);
    }
}

QCoro::Task<> TargetBloc::targetsBatchDebugRequest(QStringList targetIds)
{
    return endingQuietly(m_calls.run([&] { return targetsBatchDebugRequestInScope(std::move(targetIds)); }));
}

QCoro::Task<> TargetBloc::targetsBatchDebugRequestInScope(QStringList targetIds)
{
    if (m_closed || targetIds.isEmpty()) {
        co_return;
    }
    // Groups by camera, in the order each camera first occurs.
    QList<std::int64_t> cameras;
    // The map sorts by camera id, so the separate list keeps the order of first occurrence.
    // Example: targets a, b, c on cameras 1, 0, 1 give the list 1, 0 and the groups 1: a, c and 0:
    // b.
    QMap<std::int64_t, Json> groups;
    for (const QString& id : targetIds) {
        std::optional<Target> known;
        for (const Target& t : m_state.targets) {
            if (t.targetId == id) {
                known = t; // a later target with the same id counts
            }
        }
        const Target target = known ? *known : placeholder(id);
        if (!groups.contains(target.cameraId)) {
            cameras.append(target.cameraId);
            groups.insert(target.cameraId, Json::array());
        }
        Json item = Json::object();
        item["targetId"] = toStdString(id);
        item["roi"] = target.roi.toJson();
        item["targetModel"] = toStdString(target.targetModel);
        groups[target.cameraId].push_back(std::move(item));
    }
    Json cameraTargets = Json::array();
    for (std::int64_t camera : cameras) {
        Json group = Json::object();
        group["cameraId"] = camera;
        group["targets"] = groups.value(camera);
        cameraTargets.push_back(std::move(group));
    }
    Json params = Json::object();
    params["cameraTargets"] = std::move(cameraTargets);

    TargetRepository repository = m_repository;
    try {
        QCoro::Task<JsonValue> call = repository.wyTestTarget(WyApiClient::envelope(QStringLiteral("wyTest"), params));
        // No stopped() test follows, because nothing after the wait touches the holder; a failure
        // is logged and leaves the state alone.
        co_await std::move(call);
    } catch (...) {
        debugLog(QStringLiteral("调试标靶失败: ") + deviceCallErrorText(std::current_exception()));
    }
}

void TargetBloc::targetInitializeSucceeded(QStringList targetIds)
{
    if (m_closed) {
        return;
    }
    TargetState state = m_state;
    for (const QString& id : targetIds) {
        state.initializingTargets.remove(id);
        state.initializedTargets.insert(id);
        state.initializationErrors.remove(id);
    }
    publish(std::move(state));
    // The returned task is dropped, so the fetch runs on by itself and this function does not wait
    // for it.
    requestTargets();
}

// Needs no test for a closed holder, since publish() makes it. An id that was initialised earlier
// keeps that mark beside the new error.
void TargetBloc::targetInitializeFailed(QString targetId, QString error)
{
    TargetState state = m_state;
    state.initializingTargets.remove(targetId);
    state.initializationErrors.insert(targetId, error);
    publish(std::move(state));
}
