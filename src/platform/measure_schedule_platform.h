#pragma once

// The copy of a device's measurement schedule kept on the platform, in the device's
// shared attribute "measureSchedule" (the schedule's JSON object). The record itself
// lives in the model library, which does not know the platform; its platform reader is
// here:
//
//     std::optional<MeasureSchedule> copy
//         = co_await MeasureSchedulePlatform::queryByPlatform(client, deviceId);

#include "model/measure_schedule.h"
#include "platform/entity_id.h"

#include <QCoroTask>

#include <optional>

namespace brenmor_client {

class ThingsboardClient;

struct MeasureSchedulePlatform {
    static inline const QString kAttributeKey = QStringLiteral("measureSchedule");

    // The schedule stored on the platform, or nothing when the attribute is missing, is
    // text that does not decode, or is not an object. Platform failures and a schedule
    // that does not read (MeasureSchedule::fromJson) go to the caller.
    static QCoro::Task<std::optional<MeasureSchedule>> queryByPlatform(ThingsboardClient& client, DeviceId deviceId);
};

} // namespace brenmor_client
