/*
 * Carries out target operations against the device first and mirrors the outcome into the local
 * cache afterwards. Each change takes the device id before its first wait, runs its device calls
 * in order, and writes the cache only if they did not throw, so the cached rows follow what the
 * device accepted. Adding, updating, listing and raw-body calls catch any exception, turn it into
 * display text and raise that as one DeviceCallError; deletion lets exceptions through. Cruise
 * placement reports its failure as a returned ApiError instead, so callers must look at both the
 * result and the exception.
 */
#include "storage/target_repository.h"

#include "core/log.h"
#include "device/device_call_error.h"
#include "device/j3_wy_api_client.h"
#include "device/wy_api_client.h"
#include "model/device_spec.h"
#include "model/set_target_cruise_path.h"
#include "model/set_target_role_target.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace {

bool placesOnCruisePath(const Target& target)
{
    return target.cruisingPath.has_value() && target.cruisingPoint.has_value();
}

// Dereferences both optionals unchecked, so call it only after placesOnCruisePath has returned
// true.
SetTargetCruisePath cruisePathOf(const Target& target)
{
    SetTargetCruisePath request;
    request.cruisingPath = *target.cruisingPath;
    request.cruisingPoint = *target.cruisingPoint;
    request.targets = {target.targetId};
    // A target with role "RP" is also named as the base point of its own path; for other roles
    // basePointTarget stays as SetTargetCruisePath initialises it.
    if (target.role == QLatin1String("RP")) {
        request.basePointTarget = target.targetId;
    }
    return request;
}

// The lowest number above the device's target count that no target of the list has
// as its id, in decimal.
QString freeTargetId(const QList<Target>& targets)
{
    QSet<QString> taken;
    for (const Target& t : targets) {
        taken.insert(t.targetId);
    }
    // Counting starts one above the list size. With ids "1", "2" and "4" the size is 3, so "4" is
    // tried first, found taken, and "5" is returned; the gap at "3" is not reused. An empty list
    // gives "1". The loop ends because the set of taken ids is finite.
    qint64 n = targets.size();
    QString candidate;
    do {
        ++n;
        candidate = QString::number(n);
    } while (taken.contains(candidate));
    return candidate;
}

} // namespace

TargetRepository::TargetRepository(OpenDevice& device, WyApiClient& api, DatabaseWorker& worker)
    : m_device(&device)
    , m_api(&api)
    , m_store(worker)
{
}

QCoro::Task<std::optional<QList<Target>>> TargetRepository::getTargetsCache()
{
    return m_store.getTargetsCache(m_device->currentDeviceId());
}

QCoro::Task<QList<Target>> TargetRepository::loadTargets()
{
    return loadTargetsOf(m_device->currentDeviceId());
}

// The open device is read only before the first device call: the page that owns it can
// close while a call is in flight.
QCoro::Task<QList<Target>> TargetRepository::loadTargetsOf(QString deviceId)
{
    debugLog(QStringLiteral("loadTargets: ") + deviceId);
    std::exception_ptr failure;
    QList<Target> targets;
    try {
        QCoro::Task<QList<Target>> call = api().getTargets();
        targets = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = deviceCallErrorText(failure);
        debugLog(QStringLiteral("loadTargets: 请求失败: ") + text);
        throw DeviceCallError(text);
    }
    // Queued on the database worker at once; later cache jobs run after it.
    m_store.replaceTargets(deviceId, targets);
    co_return targets;
}

QCoro::Task<std::optional<ApiError>> TargetRepository::saveTarget(Target target)
{
    // Copied before the first wait, so the row lands in the cache of the device the save began
    // with.
    const QString deviceId = m_device->currentDeviceId();
    std::optional<ApiError> result;
    std::exception_ptr failure;
    try {
        // Awaited inside the try, so a failed model lookup is raised as a DeviceCallError too,
        // before anything is added.
        QCoro::Task<QString> modelLookup = m_device->getDeviceModel();
        const QString model = co_await std::move(modelLookup);
        if (DeviceSpec::checkRotatable(model)) {
            if (target.targetId.isEmpty()) {
                // Listing also queues a replacement of the whole cache. That job is queued before
                // the saveTarget job below, so the new row is written after the replacement and is
                // not wiped by it.
                QCoro::Task<QList<Target>> list = loadTargetsOf(deviceId);
                const QList<Target> current = co_await std::move(list);
                target.targetId = freeTargetId(current);
            }
            QCoro::Task<DeviceHttpResponse> add = api().addTarget(target);
            co_await std::move(add);
            if (placesOnCruisePath(target)) {
                J3WyApiClient j3(api());
                QCoro::Task<std::optional<ApiError>> place = j3.setTargetCruisePath(cruisePathOf(target));
                const std::optional<ApiError> placed = co_await std::move(place);
                if (placed) {
                    const QString message = placed->message.value_or(QString());
                    debugLog(QStringLiteral("设置标靶巡航路径失败: ") + message);
                    // Not a throw: control goes on to the cache write, because addTarget has
                    // already succeeded.
                    result = ApiError {placed->message};
                }
            }
        } else {
            QCoro::Task<DeviceHttpResponse> add = api().addTarget(target);
            co_await std::move(add);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw DeviceCallError(deviceCallErrorText(failure));
    }
    // Reached with an empty id only on a model that is not rotatable, where none is assigned here.
    // Rows are keyed by id, so there is nothing to store the target under.
    if (target.targetId.isEmpty()) {
        co_return result;
    }
    QCoro::Task<bool> cache = m_store.saveTarget(deviceId, target);
    co_await std::move(cache);
    co_return result;
}

QCoro::Task<std::optional<ApiError>> TargetRepository::updateTarget(Target target)
{
    const QString deviceId = m_device->currentDeviceId();
    // Taken before the first wait, as the open device may be gone by the time the role is sent.
    const bool rotatable = DeviceSpec::checkRotatable(m_device->currentModel());
    std::exception_ptr failure;
    try {
        QCoro::Task<DeviceHttpResponse> set = api().setTargets({target});
        co_await std::move(set);
        J3WyApiClient j3(api());
        // Placement depends on the target's fields alone here, whereas saveTarget also requires a
        // rotatable model.
        if (placesOnCruisePath(target)) {
            QCoro::Task<std::optional<ApiError>> place = j3.setTargetCruisePath(cruisePathOf(target));
            const std::optional<ApiError> placed = co_await std::move(place);
            if (placed) {
                // Leaves after setTargets has completed but before the role and the cache write,
                // so the cached row keeps its earlier values.
                co_return placed;
            }
        }
        if (rotatable) {
            SetTargetRoleTarget role;
            role.targetId = target.targetId;
            role.role = target.role;
            role.linkId = target.linkId;
            QCoro::Task<DeviceHttpResponse> sendRole = j3.setTargetRole({role});
            co_await std::move(sendRole);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw DeviceCallError(deviceCallErrorText(failure));
    }
    QCoro::Task<bool> cache = m_store.updateTarget(deviceId, target);
    co_await std::move(cache);
    co_return std::nullopt;
}

QCoro::Task<> TargetRepository::deleteTargets(QStringList targetIds)
{
    const QString deviceId = m_device->currentDeviceId();
    // No try block here: an exception skips the cache deletion, so rows disappear only after the
    // device call has returned.
    QCoro::Task<DeviceHttpResponse> remove = api().deleteTarget(targetIds);
    co_await std::move(remove);
    QCoro::Task<bool> cache = m_store.deleteTargets(deviceId, targetIds);
    co_await std::move(cache);
}

QCoro::Task<JsonValue> TargetRepository::initializeTarget(Json body)
{
    return sendBody(std::move(body), true);
}

QCoro::Task<JsonValue> TargetRepository::wyTestTarget(Json body)
{
    return sendBody(std::move(body), false);
}

QCoro::Task<JsonValue> TargetRepository::sendBody(Json body, bool logFailure)
{
    std::exception_ptr failure;
    // Declared outside the try so that the reply is still available for the return at the end.
    DeviceHttpResponse response;
    try {
        QCoro::Task<DeviceHttpResponse> call = api().postRpc(std::move(body));
        response = co_await std::move(call);
        // Tested before the refusal check, which therefore only sees object replies. Both throws
        // stay inside the try, so they pass through the same text conversion and optional logging
        // as a failed call.
        if (!response.body().is_object()) {
            throw DeviceCallError(QStringLiteral("The device's reply is not a JSON object: ") + response.toString());
        }
        // A reply with a refusing `code` is a failure like a failed call.
        if (auto refusal = DeviceRefusalError::check(response)) {
            throw *refusal;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = deviceCallErrorText(failure);
        if (logFailure) {
            debugLog(QStringLiteral("initializeTarget error:") + text);
        }
        throw DeviceCallError(text);
    }
    co_return response.data;
}
