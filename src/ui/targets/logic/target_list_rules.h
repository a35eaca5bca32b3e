#pragma once

#include "model/target.h"
#include "model/wy_device_status.h"
#include "state/target_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// The rules of the fixed models' target list: which targets a camera's list shows, the
// initialisation status of a target, the last-initialisation text and the state button.
namespace targetlist {

// How long an initialisation counts as running after its request.
constexpr std::int64_t kInitializingMs = 15000;

// The targets of `cameraId` whose id or model holds `search` (case-sensitive; an empty
// search holds every target), sorted by id in code-unit order.
QList<Target> listed(const QList<Target>& targets, std::int64_t cameraId, const QString& search);

enum class InitStatus { initializing, failed, succeeded, initialized, none };
// The status of a target's initialisation at `now` (local time).
InitStatus initStatus(const TargetState& state, const Target& target, const QDateTime& now);

// The last-initialisation text's form and count.
struct LastInit {
    enum class Unit { systemTimeError, minutes, hours, days, months } unit;
    std::int64_t count = 0;
};
LastInit lastInit(std::int64_t nowMs, std::int64_t initTs);
// The text in the active language.
QString lastInitText(const LastInit& last);

// The operation row's state button.
enum class StateButton { stopMeasuring, stopTesting, calibrationTesting, test };
StateButton stateButton(WyDeviceStatus status, bool factoryCalibrationMode);

} // namespace targetlist
