/*
 * Runs the cruise path popup's flows and holds the sorted path list that it shows. Each call to
 * the device goes through an AsyncAction or through m_actions, whose view is this controller, so
 * its reports become notice() and its reload becomes load(). Additions and removals have the list
 * read again, while an accepted switch or reorder is applied to m_paths directly and announced
 * with changed(). Flows that use members after a wait check first that the controller still
 * exists.
 */
#include "ui/targets/logic/cruise_path_controller.h"

#include "app/l10n/app_l10n.h"
#include "device/wy_api_client.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

const AppL10n& l10n()
{
    return AppL10n::current();
}

void sortByOrder(QList<CruisePath>& paths)
{
    // Equal orders fall back to the id, so the sequence does not depend on how the device lists
    // them: order 1 with ids 7 and 3 gives 3, then 7.
    std::stable_sort(paths.begin(), paths.end(),
        [](const CruisePath& a, const CruisePath& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
}

// An action whose failure reads as one fixed text of the catalogue.
AsyncAction::ErrorText fixedText(CruisePathActions::Text text)
{
    // The exception is ignored, and the text is looked up when the failure happens, so it follows
    // the catalogue current at that moment.
    return [text](std::exception_ptr) { return (l10n().*text)(); };
}

// A task that is already finished, for a plain function that must return one but has nothing to
// send.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

CruisePathController::CruisePathController(DeviceScope scope, CruisePathInputs inputs, QObject* parent)
    : QObject(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
    , m_api(m_scope.settings().apiClient())
    , m_actions(m_scope,
          CruisePathActions::View {
              this, [this](const QString& text, bool ok) { emit notice(text, ok); }, [this] { load(); }, {}})
    , m_load(AsyncAction::deviceText(), QStringLiteral("_ViewPathPopupState._loadData-err:"))
    , m_create(fixedText(&AppL10n::cruisePopupCreateFailed), QStringLiteral("创建巡航路径失败: "))
    , m_addPoint(fixedText(&AppL10n::cruisePopupPointAddFailed), QStringLiteral("添加点位失败: "))
    , m_addFallback(fixedText(&AppL10n::cruisePopupFallbackFailed), QStringLiteral("新增备用路径失败: "))
    , m_switch(AsyncAction::deviceText(), QStringLiteral("修改巡航路径运行次序失败: "))
    , m_swap(AsyncAction::deviceText(), QStringLiteral("_ViewPathPopupState._swapPathOrder-err:"))
    , m_move(fixedText(&AppL10n::cruisePopupMoveFailed), QStringLiteral("移动到目标巡航点失败: "))
{
    // Only the read refuses to run twice at once; the changes may overlap as the user
    // starts them.
    for (AsyncAction* change : {&m_create, &m_addPoint, &m_addFallback, &m_switch, &m_swap, &m_move}) {
        change->allowOverlap();
    }
    // Switching and reordering are left out because their flows decide themselves what to tell the
    // user; a failed read is not turned into a notice either.
    for (AsyncAction* shown : {&m_create, &m_addPoint, &m_addFallback, &m_move}) {
        connect(shown, &AsyncAction::failed, this, [this](const QString& text) { emit notice(text, false); });
    }
    connect(&m_load, &AsyncAction::changed, this, &CruisePathController::changed);
}

QCoro::Task<> CruisePathController::load()
{
    QCoro::Task<bool> read = m_load.run<QList<CruisePath>>([this] { return m_actions.paths(); },
        [this](QList<CruisePath> paths) {
            sortByOrder(paths);
            m_paths = std::move(paths);
        });
    co_await std::move(read);
}

QCoro::Task<> CruisePathController::createPath()
{
    return add(
        std::nullopt, std::nullopt, {&AppL10n::cruisePopupCreated, &AppL10n::cruisePopupCreateFailed}, &m_create);
}

QCoro::Task<> CruisePathController::addPoint(std::int64_t pathId)
{
    return add(
        pathId, std::nullopt, {&AppL10n::cruisePopupPointAdded, &AppL10n::cruisePopupPointAddFailed}, &m_addPoint);
}

QCoro::Task<> CruisePathController::addFallbackPath(FallbackForRef reference)
{
    return add(std::nullopt, reference, {&AppL10n::cruisePopupFallbackAdded, &AppL10n::cruisePopupFallbackFailed},
        &m_addFallback);
}

QCoro::Task<> CruisePathController::add(std::optional<std::int64_t> pointOf, std::optional<FallbackForRef> fallbackFor,
    CruisePathActions::Outcome outcome, AsyncAction* action)
{
    // A given pointOf selects a new point and otherwise a new path is made, so fallbackFor counts
    // only without pointOf. A refusal arrives as false and goes through finish(), which reports
    // and reloads; an exception takes the action's failed signal instead.
    QCoro::Task<bool> call = action->run<bool>(
        [this, pointOf, fallbackFor] {
            return pointOf ? m_actions.addPoint(*pointOf) : m_actions.addPath(fallbackFor);
        },
        [this, outcome](bool ok) { m_actions.finish(ok, outcome); });
    co_await std::move(call);
}

QCoro::Task<> CruisePathController::switchPath(std::int64_t pathId, bool enabled)
{
    QPointer<CruisePathController> self(this);
    // Stays false both when the device refuses and when the call fails, so the two share the
    // reload below. It is shared so that the callback owns what it writes to.
    auto accepted = std::make_shared<bool>(false);
    QCoro::Task<bool> call = m_switch.run<bool>(
        [this, pathId, enabled] {
            QList<SetCruisePathConfigItem> items;
            items.append(SetCruisePathConfigItem {pathId, std::nullopt, enabled});
            return m_api.setCruisePathConfig(items);
        },
        [accepted](bool taken) { *accepted = taken; });
    co_await std::move(call);
    if (!self)
        co_return;
    if (*accepted) {
        for (CruisePath& p : m_paths)
            if (p.id == pathId)
                p.enabled = enabled;
        emit changed();
        co_return;
    }
    // Reloading first puts the switch back to the device's state before the notice appears; the
    // controller may vanish during this wait too, hence the second check.
    QCoro::Task<> reload = load();
    co_await std::move(reload);
    if (self)
        emit notice(l10n().cruisePopupRequestFailed(), false);
}

QCoro::Task<> CruisePathController::swapPathOrder(
    std::int64_t a, std::int64_t b, std::optional<std::int64_t> primaryPathId)
{
    QList<CruisePath> group;
    for (const CruisePath& p : std::as_const(m_paths)) {
        if (primaryPathId ? (p.fallbackFor && p.fallbackFor->pathId == *primaryPathId) : !p.fallbackFor)
            group.append(p);
    }
    // Positions count within the group only, not within the whole list.
    sortByOrder(group);
    auto position = [&group](std::int64_t id) -> int {
        for (qsizetype i = 0; i < group.size(); ++i)
            if (group[i].id == id)
                return int(i);
        return -1;
    };
    const int ia = position(a);
    const int ib = position(b);
    std::optional<QList<SetCruisePathConfigItem>> items;
    // For a group 4, 7, 9 with a = 7 and b = 9, the positions are 1 and 2 and the step passed on
    // is 1. An unknown id gives -1, and that or a equal to b sends nothing.
    if (ia >= 0 && ib >= 0 && ia != ib)
        items = motortargets::swapInGroup(group, ia, ib - ia);
    if (!items)
        return nothing();
    return sendOrder(*items);
}

QCoro::Task<> CruisePathController::sendOrder(QList<SetCruisePathConfigItem> items)
{
    QPointer<CruisePathController> self(this);
    auto accepted = std::make_shared<bool>(false);
    QCoro::Task<bool> call = m_swap.run<bool>(
        [this, items] { return m_api.setCruisePathConfig(items); }, [accepted](bool taken) { *accepted = taken; });
    const bool answered = co_await std::move(call);
    if (!self)
        co_return;
    if (answered && *accepted) {
        // The new orders are written into the held list instead of reading it again; an item
        // without an order leaves its path's order as it was. The list must then be sorted again,
        // as it was sorted by the old values.
        for (const SetCruisePathConfigItem& item : items)
            for (CruisePath& p : m_paths)
                if (p.id == item.cruisingPath)
                    p.order = item.order.value_or(p.order);
        sortByOrder(m_paths);
        emit changed();
        co_return;
    }
    // A refusal is announced, whereas an unanswered call only leads to the reload.
    if (answered)
        emit notice(l10n().cruisePopupRequestFailed(), false);
    load();
}

// The order is worked out from the list held at the time of the call, before the first removal;
// the list is read again only after the last one.
QCoro::Task<> CruisePathController::deletePath(std::int64_t pathId)
{
    // A primary path goes after its fallback paths.
    return m_actions.removePaths(motortargets::deletionOrder(motortargets::layoutPaths(m_paths), pathId), pathId,
        {&AppL10n::cruisePopupPathDeleted, &AppL10n::cruisePopupPathDeleteFailed});
}

QCoro::Task<> CruisePathController::deletePoint(std::int64_t pathId, std::int64_t pointId)
{
    return m_actions.removePoint(
        pathId, pointId, {&AppL10n::cruisePopupPointDeleted, &AppL10n::cruisePopupPointDeleteFailed});
}

QCoro::Task<> CruisePathController::moveToPoint(CruisePoint point)
{
    // Copied before the wait, because the picture is requested afterwards even if the controller
    // is gone, and also when the move was refused.
    const DeviceScope scope = m_scope;
    const std::chrono::milliseconds pictureDelay = m_inputs.timings.pictureAfterMove;
    QCoro::Task<bool> move
        = m_move.run<bool>([this, point] { return m_actions.moveMotors(point, m_inputs.speedText, m_inputs.motorIds); },
            [this](bool moved) {
                emit notice(moved ? l10n().cruisePopupMoveSent() : l10n().cruisePopupMoveFailed(), moved);
            });
    co_await std::move(move);
    // The popup may have closed meanwhile: only the copies above are used here.
    cruisePictureLater(scope, 0, pictureDelay);
}
