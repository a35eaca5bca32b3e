/*
 * Runs the timed-measurement flows as coroutines over one editor state. Each public flow enters
 * the call scope and hands over to its InScope body, which awaits the device or the platform,
 * updates the members and announces the result through signals. A load asks both sources side by
 * side and records their outcomes in a shared LoadRun; a save goes to the device first and falls
 * back to a platform copy. Since the controller can be destroyed during an await, the bodies test
 * a QPointer before they touch members again.
 */
#include "ui/measurement/logic/schedule_controller.h"

#include "core/log.h"
#include "device/wy_api_client.h"
#include "model/device_spec.h"
#include "platform/attribute_service.h"
#include "platform/measure_schedule_platform.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "storage/device_call_error_text.h"
#include "ui/measurement/logic/measurement_stop.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QPointer>

// Members are initialised in the order the class declares them, and this relies on it: m_rotatable
// reads m_model after the move, and m_editor reads m_rotatable. Reordering the declarations would
// read members that are not set yet.
ScheduleController::ScheduleController(QString model, Links links, QObject* parent)
    : QObject(parent)
    , m_model(std::move(model))
    , m_rotatable(DeviceSpec::checkRotatable(m_model))
    , m_links(std::move(links))
    , m_editor(ScheduleEditor::initial(m_rotatable))
{
}

int ScheduleController::cameraCount() const
{
    return DeviceSpec::getCameraCount(m_model);
}

void ScheduleController::edit(const std::function<void(ScheduleEditor&)>& change)
{
    change(m_editor);
    emit changed();
}

qint64 ScheduleController::nowMs() const
{
    return m_links.now ? m_links.now() : QDateTime::currentMSecsSinceEpoch();
}

SchedulePhase ScheduleController::phase() const
{
    return schedulePhase(m_editor.status, m_editor.enabled, m_sleepTelemetry, nowMs());
}

// The tests run left to right, so a missing platform client ends the check before it is used. An
// absent entity id arrives here as an empty string and counts as unreachable.
bool ScheduleController::platformReachable() const
{
    return m_links.platform && m_links.platform->authenticated() && !entityId().isEmpty();
}

QString ScheduleController::entityId() const
{
    return m_links.api->entityId().value_or(QString());
}

// Replaces the editor's schedule and status together; passing nullopt drops the status held
// before. `applied` goes out ahead of `changed`, so number fields can take their new texts before
// the general refresh.
void ScheduleController::apply(const MeasureSchedule& schedule, std::optional<MeasureScheduleStatus> status)
{
    m_editor.apply(schedule, std::move(status), m_rotatable);
    emit applied();
    emit changed();
}

// Called by whichever source answers first and again at the end of the load; the flag test keeps
// the later calls from emitting another change.
void ScheduleController::endLoading()
{
    if (m_loading) {
        m_loading = false;
        emit changed();
    }
}

void ScheduleController::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

QCoro::Task<> ScheduleController::loadSchedule()
{
    return m_calls.run([&] { return loadScheduleInScope(); });
}

QCoro::Task<> ScheduleController::loadScheduleInScope()
{
    // Becomes null when the controller is destroyed, which makes it the one thing to ask after an
    // await before using `this`.
    QPointer<ScheduleController> self(this);
    m_loading = true;
    emit changed();
    QCoro::Task<> telemetry = loadSleepTelemetry(); // runs beside the load, not awaited
    // Held jointly by this body and both loaders, so a loader that finishes late can still write
    // its outcome.
    auto run = std::make_shared<LoadRun>();
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first await. Awaiting the platform first therefore does not delay the device's answer.
    QCoro::Task<> platformCopy = loadPlatformCopy(run);
    QCoro::Task<> deviceSchedule = loadDeviceSchedule(run);
    co_await std::move(platformCopy);
    co_await std::move(deviceSchedule);
    if (!self) {
        co_return;
    }
    // Both conditions are needed: a device answer makes the platform copy unimportant, and a
    // platform that answered without a copy has nothing that could be overwritten.
    m_platformCopyUnread = run->platformCopyFailed && !run->deviceAnswered;
    // Neither source gave a schedule, so the editor gets defaults without a status and the
    // operator is told.
    if (!run->loaded) {
        apply(defaultSchedule(m_rotatable), std::nullopt);
        endLoading();
        emit notice(ScheduleNotice::loadFailedDefaults);
    }
    endLoading();
}

QCoro::Task<> ScheduleController::loadPlatformCopy(std::shared_ptr<LoadRun> run)
{
    // Leaves platformCopyFailed false: a platform that was not asked does not count as a failed
    // read.
    if (!platformReachable()) {
        co_return;
    }
    QPointer<ScheduleController> self(this);
    QPointer<brenmor_client::TbClientService> platform = m_links.platform;
    std::optional<MeasureSchedule> copy;
    try {
        QCoro::Task<std::optional<MeasureSchedule>> query = brenmor_client::MeasureSchedulePlatform::queryByPlatform(
            platform->client(), brenmor_client::DeviceId(entityId()));
        copy = co_await std::move(query);
    } catch (const JsonReadError& e) {
        run->platformCopyFailed = true;
        debugLog(QStringLiteral("读取平台定时测量快照失败: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        run->platformCopyFailed = true;
        debugLog(QStringLiteral("平台加载定时测量失败: ") + deviceCallErrorText(std::current_exception()));
    }
    // Reached after a failed read and also when the platform simply holds no copy; only the first
    // has set the failure flag.
    if (!copy) {
        co_return;
    }
    run->loaded = true;
    debugLog(QStringLiteral("平台加载定时测量成功"));
    // If the device answered first, its schedule stays. If the platform is first, its copy is
    // shown without a status until the device's answer replaces it.
    if (self && !run->deviceAnswered) {
        apply(*copy, std::nullopt);
        endLoading();
    }
}

QCoro::Task<> ScheduleController::loadDeviceSchedule(std::shared_ptr<LoadRun> run)
{
    QPointer<ScheduleController> self(this);
    std::optional<MeasureScheduleResponse> answer;
    try {
        QCoro::Task<MeasureScheduleResponse> read = m_links.api->getMeasureSchedule();
        answer = co_await std::move(read);
    } catch (...) {
        debugLog(QStringLiteral("rpc 加载定时测量失败: ") + deviceCallErrorText(std::current_exception()));
    }
    if (!answer) {
        co_return;
    }
    run->loaded = true;
    // Set before the schedule is applied and even when the controller is gone, so a platform copy
    // arriving later is not put over the device's answer.
    run->deviceAnswered = true;
    if (self) {
        apply(answer->data.schedule, answer->data.status);
        endLoading();
    }
}

QCoro::Task<> ScheduleController::loadSleepTelemetry()
{
    QPointer<ScheduleController> self(this);
    std::optional<SleepTelemetry> result;
    if (platformReachable()) {
        try {
            QCoro::Task<std::vector<brenmor_client::TsKvEntry>> read
                = m_links.platform->client().getAttributeService().getLatestTimeseries(
                    brenmor_client::DeviceId(entityId()), sleepTelemetryKeys());
            const std::vector<brenmor_client::TsKvEntry> entries = co_await std::move(read);
            result = sleepTelemetryFromEntries(entries);
        } catch (...) {
            debugLog(QStringLiteral("读取低功耗遥测失败: ") + deviceCallErrorText(std::current_exception()));
        }
    }
    // Telemetry that could not be read is stored as none, which also clears the values of an
    // earlier load, so the phase is not judged by old sleep times.
    if (self) {
        m_sleepTelemetry = result;
        emit changed();
    }
}

QCoro::Task<> ScheduleController::saveSchedule()
{
    return m_calls.run([&] { return saveScheduleInScope(); });
}

QCoro::Task<> ScheduleController::saveScheduleInScope()
{
    // The flag is tested and set without an await in between, so a second call on the same thread
    // cannot slip through and send twice.
    if (m_busy) {
        co_return;
    }
    // Built once: the same value is checked, sent and, on failure, written to the platform, even
    // if the editor is changed while the reply is pending.
    const MeasureSchedule schedule = m_editor.build(m_rotatable);
    if (const std::optional<ScheduleSaveBlock> block = m_editor.saveBlock(schedule)) {
        emit notice(
            *block == ScheduleSaveBlock::noWindow ? ScheduleNotice::addTimeWindow : ScheduleNotice::addFixedTime);
        co_return;
    }
    QPointer<ScheduleController> self(this);
    setBusy(true);
    // C++ forbids co_await inside a catch handler, so both kinds of failure leave only their text
    // here and the fallback is awaited after the try block.
    QString failure;
    try {
        QCoro::Task<MeasureScheduleResponse> send = m_links.api->setMeasureSchedule(schedule);
        const MeasureScheduleResponse reply = co_await std::move(send);
        if (!self) {
            co_return;
        }
        // A reply with another code takes the same path as an exception: its code and message
        // become the failure text and the platform fallback follows.
        if (isScheduleReplySuccess(reply.code, reply.msg)) {
            m_platformCopyUnread = false;
            // The editor takes the schedule from the reply, not the one sent, so it shows what the
            // device reports as stored.
            apply(reply.data.schedule, reply.data.status);
            emit notice(ScheduleNotice::successful);
            setBusy(false);
            co_return;
        }
        failure = QStringLiteral("code=") + reply.code + QStringLiteral(", msg=") + reply.msg;
    } catch (...) {
        failure = deviceCallErrorText(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    debugLog(QStringLiteral("保存定时测量RPC失败: ") + failure);
    QCoro::Task<bool> snapshot = saveSnapshotToPlatform(schedule, failure);
    const bool kept = co_await std::move(snapshot);
    if (!self) {
        co_return;
    }
    if (kept) {
        // Only the platform holds the edited schedule: the editor keeps it with the
        // status the device last reported, and the operator is told it is not on the device.
        apply(schedule, m_editor.status);
        emit notice(ScheduleNotice::keptOnCloud);
    } else {
        emit notice(ScheduleNotice::failed);
    }
    setBusy(false);
}

QCoro::Task<bool> ScheduleController::saveSnapshotToPlatform(MeasureSchedule schedule, QString failure)
{
    if (!platformReachable()) {
        debugLog(QStringLiteral("定时测量RPC失败，平台快照未写入: rpcError=") + failure
            + QStringLiteral(", tbDeviceUuid=") + entityId());
        co_return false;
    }
    // The last load ended on defaults without seeing the stored copy; writing now could replace a
    // schedule the operator never saw.
    if (m_platformCopyUnread) {
        debugLog(QStringLiteral("定时测量RPC失败，平台快照读取失败，未覆盖: rpcError=") + failure
            + QStringLiteral(", tbDeviceUuid=") + entityId());
        co_return false;
    }
    try {
        Json attributes = Json::object();
        attributes[brenmor_client::MeasureSchedulePlatform::kAttributeKey.toStdString()] = schedule.toJson();
        QCoro::Task<bool> write = m_links.platform->client().getAttributeService().saveEntityAttributesV2(
            brenmor_client::DeviceId(entityId()), QStringLiteral("SHARED_SCOPE"), std::move(attributes));
        const bool written = co_await std::move(write);
        if (!written) {
            debugLog(QStringLiteral("定时测量平台快照写入失败: rpcError=") + failure);
        }
        co_return written;
    } catch (...) {
        debugLog(QStringLiteral("定时测量平台快照写入异常: rpcError=") + failure + QStringLiteral(", platformError=")
            + deviceCallErrorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> ScheduleController::clearSchedule()
{
    return m_calls.run([&] { return clearScheduleInScope(); });
}

QCoro::Task<> ScheduleController::clearScheduleInScope()
{
    if (m_busy) {
        co_return;
    }
    QPointer<ScheduleController> self(this);
    setBusy(true);
    try {
        QCoro::Task<MeasureScheduleResponse> clear = m_links.api->clearMeasureSchedule();
        const MeasureScheduleResponse reply = co_await std::move(clear);
        if (!self) {
            co_return;
        }
        // The device has answered, so the editor no longer rests on defaults and a later failed
        // save may write the platform copy again.
        m_platformCopyUnread = false;
        apply(reply.data.schedule, reply.data.status);
        emit notice(ScheduleNotice::successful);
    } catch (...) {
        debugLog(QStringLiteral("清除定时测量失败: ") + deviceCallErrorText(std::current_exception()));
        if (!self) {
            co_return;
        }
        emit notice(ScheduleNotice::failed);
    }
    setBusy(false);
}

QCoro::Task<> ScheduleController::stopMeasurement()
{
    return m_calls.run([&] { return stopMeasurementInScope(); });
}

QCoro::Task<> ScheduleController::stopMeasurementInScope()
{
    if (m_busy) {
        co_return;
    }
    QPointer<ScheduleController> self(this);
    setBusy(true);
    QCoro::Task<std::optional<QString>> stop = stopCamerasTogether(*m_links.api, cameraCount());
    const std::optional<QString> failure = co_await std::move(stop);
    if (!self) {
        co_return;
    }
    // One failed camera makes the whole stop a failure, though other cameras may have stopped; the
    // reload below runs in both cases to fetch the actual state.
    if (failure) {
        debugLog(QStringLiteral("停止测量失败: ") + *failure);
        emit notice(ScheduleNotice::failed);
    } else {
        emit notice(ScheduleNotice::successful);
    }
    // Works while m_busy is set because loading does not test that flag. Busy is released only
    // after the reload, so no save or clear can start in between.
    QCoro::Task<> reload = loadSchedule();
    co_await std::move(reload);
    if (!self) {
        co_return;
    }
    setBusy(false);
}

QCoro::Task<> ScheduleController::wakeDevice()
{
    return m_calls.run([&] { return wakeDeviceInScope(); });
}

QCoro::Task<> ScheduleController::wakeDeviceInScope()
{
    if (m_busy) {
        co_return;
    }
    QPointer<ScheduleController> self(this);
    setBusy(true);
    // Empty after an exception and false when the device declined; value_or(false) below turns
    // both into the failed notice.
    std::optional<bool> woken;
    try {
        QCoro::Task<bool> wake = m_links.api->wake();
        woken = co_await std::move(wake);
    } catch (...) {
        debugLog(QStringLiteral("唤醒设备失败: ") + deviceCallErrorText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    emit notice(woken.value_or(false) ? ScheduleNotice::successful : ScheduleNotice::failed);
    setBusy(false);
}
