/*
 * Derives what the target list shows from the state, time and mode passed in, and stores nothing
 * itself. The last-initialisation text takes two steps: lastInit() picks unit and count from two
 * times, and lastInitText() puts them into the active language. The order of the tests carries the
 * rules, as the first match decides.
 */
#include "ui/targets/logic/target_list_rules.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"

#include <algorithm>
#include <cmath>

namespace targetlist {

QList<Target> listed(const QList<Target>& targets, std::int64_t cameraId, const QString& search)
{
    QList<Target> shown;
    for (const Target& t : targets) {
        if (t.cameraId != cameraId)
            continue;
        if (search.isEmpty() || t.targetModel.contains(search) || t.targetId.contains(search))
            shown.append(t);
    }
    // The stable sort leaves targets with equal ids in the order they were given.
    std::stable_sort(shown.begin(), shown.end(), [](const Target& a, const Target& b) {
        return QString::compare(a.targetId, b.targetId, Qt::CaseSensitive) < 0;
    });
    return shown;
}

// A running initialisation hides an earlier error, and an error hides an existing reference point.
// `succeeded` needs both the reference point and an entry in initializedTargets; the point alone
// gives `initialized`.
InitStatus initStatus(const TargetState& state, const Target& target, const QDateTime& now)
{
    const auto started = state.initializingTargets.constFind(target.targetId);
    // An entry kInitializingMs old or older no longer counts, even if it is still in the map.
    if (started != state.initializingTargets.constEnd() && *started > now.addMSecs(-kInitializingMs))
        return InitStatus::initializing;
    if (state.initializationErrors.contains(target.targetId))
        return InitStatus::failed;
    if (target.refPoint)
        return state.initializedTargets.contains(target.targetId) ? InitStatus::succeeded : InitStatus::initialized;
    return InitStatus::none;
}

// Counts begun units, so the count is at least 1: 90 minutes give 2 hours, 40 days give 2 months
// of 30 days.
LastInit lastInit(std::int64_t nowMs, std::int64_t initTs)
{
    const double diff = static_cast<double>(nowMs - initTs);
    // An initTs up to a minute ahead of now is tolerated and shows as 1 minute; further ahead is
    // reported as a clock error.
    if (diff < -60000) {
        debugLog(QStringLiteral("now: %1 , initTs: %2").arg(nowMs).arg(initTs));
        return {LastInit::Unit::systemTimeError, 0};
    }
    const auto units = [diff](double unit) { return static_cast<std::int64_t>(std::trunc(diff / unit)); };
    if (diff < 3600000.0)
        return {LastInit::Unit::minutes, std::max<std::int64_t>(0, units(60000.0)) + 1};
    if (diff < 86400000.0)
        return {LastInit::Unit::hours, units(3600000.0) + 1};
    if (diff >= 2592000000.0)
        return {LastInit::Unit::months, units(2592000000.0) + 1};
    return {LastInit::Unit::days, units(86400000.0) + 1};
}

QString lastInitText(const LastInit& last)
{
    const AppL10n& t = AppL10n::current();
    switch (last.unit) {
    case LastInit::Unit::systemTimeError:
        return t.targetSystemTimeError();
    case LastInit::Unit::minutes:
        return t.targetLastInitMinutes(last.count);
    case LastInit::Unit::hours:
        return t.targetLastInitHours(last.count);
    case LastInit::Unit::days:
        return t.targetLastInitDays(last.count);
    case LastInit::Unit::months:
        return t.targetLastInitMonths(last.count);
    }
    return {};
}

// A running measurement or test decides before the calibration mode, so its stop button stays
// reachable in that mode.
StateButton stateButton(WyDeviceStatus status, bool factoryCalibrationMode)
{
    if (status == WyDeviceStatus::measuring)
        return StateButton::stopMeasuring;
    if (status == WyDeviceStatus::testing)
        return StateButton::stopTesting;
    return factoryCalibrationMode ? StateButton::calibrationTesting : StateButton::test;
}

} // namespace targetlist
