/*
 * Sends initialisation and test requests through the target holder and follows them up with
 * delayed coroutines. These are free functions that take copies of what they need, so they never
 * touch the view model and can outlive it. They run in the holder's calls() and look at the holder
 * again after each wait, since it may be gone or closed by then. An initialisation ends in success
 * or failure on the holder, while a test only leads to new pictures.
 */
#include "ui/targets/logic/target_list_view_model.h"

#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "state/target_bloc.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <exception>

namespace {

QCoro::Task<> waitFor(std::chrono::milliseconds duration)
{
    QCoro::Task<> sleep = sleepAtLeast(static_cast<int>(duration.count()));
    co_await std::move(sleep);
}

// Started without being awaited, so a failure has to end here: no caller would receive it.
QCoro::Task<> askForPicture(WyApiClient* api, int cameraId)
{
    try {
        co_await api->getLatestPicture(cameraId);
    } catch (const std::exception&) {
        // Not reported: the next picture request shows what the device has.
    }
}

// The parameters are taken by value because the coroutine runs on after its caller has returned;
// references would dangle after the first wait.
QCoro::Task<> checkInitialization(
    QPointer<TargetBloc> targets, QStringList ids, qint64 requestMs, std::chrono::milliseconds delay)
{
    co_await waitFor(delay);
    if (!targets || targets->isClosed())
        co_return;
    TargetRepository repository = targets->repository();
    QList<Target> loaded;
    // A failed read leaves `loaded` empty, so each id still initialising then fails with the
    // timeout text.
    try {
        loaded = co_await repository.loadTargets();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("查询标靶数据失败：") + exceptionText(e));
    }
    // The read suspends too, so the earlier test no longer holds.
    if (!targets || targets->isClosed())
        co_return;
    for (const QString& id : std::as_const(ids)) {
        // An id that has left the map during the wait already has its outcome and is left alone.
        if (!targets->state().initializingTargets.contains(id))
            continue;
        const Target* found = nullptr;
        for (const Target& t : std::as_const(loaded)) {
            if (t.targetId == id) {
                found = &t;
                break;
            }
        }
        // An initTs equal to the request time still counts as the old one; only a later one proves
        // a new initialisation.
        if (!found || found->initTs <= requestMs) {
            targets->targetInitializeFailed(id, QString::fromUtf8(TargetListViewModel::kTimeoutText));
            continue;
        }
        targets->targetInitializeSucceeded({id});
        targets->targetUpdated(*found);
    }
}

QCoro::Task<> picturesAfter(
    QPointer<TargetBloc> targets, WyApiClient* api, QList<int> cameras, std::chrono::milliseconds delay)
{
    co_await waitFor(delay);
    // The request belongs to the device page: none after it closed.
    if (!targets || targets->isClosed())
        co_return;
    // Not awaited, so one slow camera does not hold up the next.
    for (int camera : std::as_const(cameras))
        askForPicture(api, camera);
}

} // namespace

TargetListViewModel::TargetListViewModel(TargetBloc& targets, WyApiClient& api, QObject* parent)
    : TargetListViewModel(targets, api, Delays {}, parent)
{
}

TargetListViewModel::TargetListViewModel(TargetBloc& targets, WyApiClient& api, Delays delays, QObject* parent)
    : QObject(parent)
    , m_targets(&targets)
    , m_api(api)
    , m_delays(delays)
{
}

void TargetListViewModel::initializeTargets(const QStringList& ids)
{
    if (!m_targets)
        return;
    // Taken before the request goes out, so that an initialisation it causes is not dated before
    // the time it is compared with.
    const qint64 requestMs = QDateTime::currentMSecsSinceEpoch();
    m_targets->targetsBatchInitializeRequest(ids);
    // The check belongs to the device page (the holder's scope), not to the view.
    m_targets->calls().run([&] { checkInitialization(m_targets, ids, requestMs, m_delays.check); });
}

void TargetListViewModel::debugTargets(const QStringList& ids)
{
    if (!m_targets)
        return;
    m_targets->targetsBatchDebugRequest(ids);
    QList<int> cameras;
    // Goes over all targets of the state, not only `ids`, and keeps each camera once: targets on
    // cameras 1, 1 and 2 give 1 and 2.
    for (const Target& t : m_targets->state().targets) {
        if (!cameras.contains(static_cast<int>(t.cameraId)))
            cameras.append(static_cast<int>(t.cameraId));
    }
    picturesLater(cameras);
}

void TargetListViewModel::picturesLater(const QList<int>& cameras)
{
    if (m_targets)
        m_targets->calls().run([&] { picturesAfter(m_targets, &m_api, cameras, m_delays.pictures); });
}
