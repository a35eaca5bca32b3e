/*
 * Runs the sheet's device calls as coroutines and turns their results into a view state, a sorted
 * path list and notices. Fetches go through one action and moves through another, while removals
 * are handed to the shared cruise path actions, which get callbacks for notices, a new fetch and
 * the page's own refresh. A generation counter decides which fetch may change the state. A refused
 * move goes on in the page's call scope, using copies only.
 */
#include "ui/targets/logic/path_point_sheet_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/async/waits.h"
#include "device/wy_api_client.h"
#include "state/fill_lights.h"
#include "state/target_bloc.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

QList<CruisePath> sortedById(QList<CruisePath> paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const CruisePath& a, const CruisePath& b) { return a.id < b.id; });
    for (CruisePath& p : paths)
        std::stable_sort(p.cruisePoints.begin(), p.cruisePoints.end(),
            [](const CruisePoint& a, const CruisePoint& b) { return a.id < b.id; });
    return paths;
}

} // namespace

// The actions are built from the members, not the parameters, which have been moved from by then;
// this relies on m_scope and m_inputs being declared before m_actions.
PathPointSheetController::PathPointSheetController(DeviceScope scope, PathPointInputs inputs, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
    , m_actions(m_scope,
          CruisePathActions::View {this, [this](const QString& text, bool ok) { emit notice(text, ok); },
              [this] { fetch(); }, m_inputs.afterRemoval})
    , m_fetch(AsyncAction::deviceText(), QStringLiteral("getCruisePaths-error: "))
    , m_move([](std::exception_ptr) { return l10n().pathSheetMoveFailed(); }, QStringLiteral("移动到目标巡航点失败: "))
{
    // A newer fetch may start while an older one is on its way; moves follow the taps.
    m_fetch.allowOverlap();
    m_move.allowOverlap();
    connect(&m_move, &AsyncAction::failed, this, [this](const QString& text) { emit notice(text, false); });
}

QCoro::Task<> PathPointSheetController::fetch()
{
    // Each fetch remembers its own number: if fetch 2 starts while 1 is on its way, answer 1 finds
    // 1 != 2 and is dropped, whether it succeeded or failed.
    const quint64 generation = ++m_generation;
    m_view = View::loading;
    emit changed();
    QCoro::Task<bool> read = m_fetch.run<QList<CruisePath>>([this] { return m_actions.paths(); },
        [this, generation](QList<CruisePath> paths) {
            // Only the answer to the latest fetch counts.
            if (generation != m_generation)
                return;
            m_paths = sortedById(std::move(paths));
            m_view = m_paths.isEmpty() ? View::empty : View::list;
            emit changed();
        },
        [this, generation](const QString&) {
            if (generation != m_generation)
                return;
            // The old list stays in m_paths, so read view() before paths().
            m_view = View::failed;
            emit changed();
        });
    co_await std::move(read);
}

QCoro::Task<> PathPointSheetController::deletePath(std::int64_t pathId)
{
    return m_actions.removePaths(
        {pathId}, pathId, {&AppL10n::pathSheetPathDeleted, &AppL10n::pathSheetPathDeleteFailed});
}

QCoro::Task<> PathPointSheetController::deletePoint(std::int64_t pathId, std::int64_t pointId)
{
    return m_actions.removePoint(
        pathId, pointId, {&AppL10n::pathSheetPointDeleted, &AppL10n::pathSheetPointDeleteFailed});
}

QCoro::Task<> PathPointSheetController::moveToPoint(CruisePoint point)
{
    // Taken before the first wait, because the controller may be gone when the coroutine resumes.
    QPointer<PathPointSheetController> self(this);
    const DeviceScope scope = m_scope;
    const PathPointInputs inputs = m_inputs;
    // Holds three outcomes: empty when no answer came, true when accepted, false when refused.
    // Only a refusal goes on to the follow-up.
    auto moved = std::make_shared<std::optional<bool>>();
    // Both motors, whatever the model.
    QCoro::Task<bool> move = m_move.run<bool>(
        [this, point] {
            return m_actions.moveMotors(point, m_inputs.speedText, {1, 2});
        },
        [this, moved](bool ok) {
            *moved = ok;
            // A refusal is not announced here; its notice comes at the end of the follow-up.
            if (ok)
                emit notice(l10n().pathSheetMoveSent(), true);
        });
    co_await std::move(move);
    if (!moved->has_value() || **moved)
        co_return;
    // The follow-up belongs to the device page: it runs on when the sheet closes, and
    // nothing of it after the page closed. Only the copies above are used from here.
    QCoro::Task<> pause = scope.pageCalls().run([&] { return sleepAtLeast(int(inputs.timings.moveFollowUp.count())); });
    co_await std::move(pause);
    // The page may have closed during the pause, so its targets are checked again before its
    // settings are used.
    if (!scope.targets || scope.targets->isClosed())
        co_return;
    if (inputs.updateMotorAngle)
        inputs.updateMotorAngle();
    getLatestPicture(0, &scope.settings().apiClient());
    if (self)
        emit notice(l10n().pathSheetMoveFailed(), false);
}
