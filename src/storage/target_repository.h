#pragma once

#include "core/json.h"
#include "device/api_error.h"
#include "model/json_value.h"
#include "model/target.h"
#include "storage/open_device.h"
#include "storage/target_cache_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class WyApiClient;

// The one way the client reads and changes the targets of the open device: the device
// calls that list, add, change, delete, initialise and test targets, and the copy of
// the device's list in its "target.db" (TargetCacheStore) that lets the device page
// show the targets before the device answers.
//
// The device id and model are read from the open device at the start of each
// operation. Cache writes never fail an operation (they are logged).
class TargetRepository {
public:
    // `device`, `api` (the device API client) and `worker` (the database worker of the
    // target cache) must outlive the repository. The device
    // is read only before an operation's first device call, so its page may close while
    // a call is in flight.
    TargetRepository(OpenDevice& device, WyApiClient& api, DatabaseWorker& worker);

    WyApiClient& api() const { return *m_api; }
    OpenDevice& device() const { return *m_device; }

    // The cached targets in stored order, or none when the cache cannot be read.
    QCoro::Task<std::optional<QList<Target>>> getTargetsCache();

    // The device's current list. The cache replacement is started, not awaited: a
    // cache read right after may still see the previous rows. A failing call is logged
    // ("loadTargets: 请求失败: ") and raised as a DeviceCallError with the device call
    // error text.
    QCoro::Task<QList<Target>> loadTargets();

    // Adds the target on the device. On a motorised model a target without id first
    // gets the lowest free number above the device's target count, and a target with
    // both a cruise path and a cruise point is placed there; when that placement fails
    // the result is an ApiError with its message (the target was added and is cached).
    // The target is cached unless its id is still empty. A failure of the device calls
    // is raised as a DeviceCallError with the device call error text.
    QCoro::Task<std::optional<ApiError>> saveTarget(Target target);

    // Sends the target to the device; places it on its cruise path when it has both a
    // path and a point (a failed placement is returned at once, nothing else is done);
    // on a motorised model sends its role; then rewrites its cached row (only when the
    // row exists). A failure of the device calls is raised as a DeviceCallError with
    // the device call error text.
    QCoro::Task<std::optional<ApiError>> updateTarget(Target target);

    // Deletes the targets on the device (a failing call reaches the caller unchanged
    // and the cache is left alone), then their cached rows.
    QCoro::Task<> deleteTargets(QStringList targetIds);

    // Sends a whole call body ({"method", "params"}) unchanged and gives the reply body,
    // which must be a JSON object. A failure is raised as a DeviceCallError with the
    // device call error text (initializeTarget also logs it: "initializeTarget error:").
    QCoro::Task<JsonValue> initializeTarget(Json body);
    QCoro::Task<JsonValue> wyTestTarget(Json body);

private:
    QCoro::Task<JsonValue> sendBody(Json body, bool logFailure);
    QCoro::Task<QList<Target>> loadTargetsOf(QString deviceId);

    OpenDevice* m_device;
    WyApiClient* m_api;
    TargetCacheStore m_store;
};
