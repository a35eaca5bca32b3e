/*
 * Keeps a working copy of both cloud slots, loaded from the device, edited in memory and written
 * back as a whole. load() must succeed before polling starts; from then on a timer compares the
 * connection state with the last known one. Listeners get one general signal, changed(), and read
 * the state back from the controller. Each device call is followed by a check that the controller
 * still exists before a member is used.
 */
#include "ui/device_settings/logic/cloud_settings_controller.h"

#include "app/l10n/device_error_text.h"
#include "core/error_text.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "model/cloud_connection_settings_update.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <nlohmann/json.hpp>

#include <QPointer>
#include <QTimer>

CloudSettingsController::CloudSettingsController(
    WyApiClient& api, bool advancedMode, std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_advancedMode(advancedMode)
    , m_pollInterval(pollInterval)
{
}

// The order decides what is shown: a running save hides an earlier error, and an error hides
// unsaved changes. After a failed save both the error and the change flag stay set, so the status
// is failed until a save succeeds.
CloudSettingsController::SaveStatus CloudSettingsController::saveStatus() const
{
    if (m_saving) {
        return SaveStatus::saving;
    }
    if (m_saveError) {
        return SaveStatus::failed;
    }
    return m_hasChanges ? SaveStatus::changed : SaveStatus::saved;
}

bool CloudSettingsController::polling() const
{
    return m_poll && m_poll->isActive();
}

QList<int> CloudSettingsController::shownSlots() const
{
    return m_advancedMode ? QList<int> {1, 2} : QList<int> {2};
}

QCoro::Task<> CloudSettingsController::load()
{
    return m_calls.run([&] { return loadInScope(); });
}

QCoro::Task<> CloudSettingsController::loadInScope()
{
    QPointer<CloudSettingsController> self(this);
    m_loading = true;
    // The failure is kept and handled after the try block, so that success and failure both pass
    // the same check of `self` first.
    std::exception_ptr failure;
    CloudConnectionSettingsModel loaded;
    try {
        QCoro::Task<JsonValue> read = m_api.getCloudConfig();
        const JsonValue data = co_await std::move(read);
        loaded = CloudConnectionSettingsModel::fromJson(data.json());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        debugLog(QStringLiteral("加载云配置失败: ") + deviceErrorText(failure));
        // The defaults are shown, but nothing is ever written from them.
        m_config = CloudConnectionSettingsModel {};
        m_loadFailed = true;
        m_loading = false;
        emit loadFailedNotice();
        emit changed();
        co_return;
    }
    debugLog(QStringLiteral("云配置数据: ") + loaded.toString());
    // Basic mode edits slot 2 as standard MQTT whatever platform the device reported. This does
    // not count as a change by itself, but it goes out with the next save.
    if (!m_advancedMode) {
        loaded.cloud2.platformConnect = QString::fromLatin1(CloudConnectionConfig::kStdMqtt);
    }
    // A reply without connection status counts as both slots being disconnected.
    m_connected1 = loaded.cloudConnectStatus && loaded.cloudConnectStatus->cloud1;
    m_connected2 = loaded.cloudConnectStatus && loaded.cloudConnectStatus->cloud2;
    m_config = std::move(loaded);
    m_loading = false;
    startPoll();
    emit changed();
}

void CloudSettingsController::update(
    int slot, const std::function<CloudConnectionConfig(const CloudConnectionConfig&)>& change)
{
    // Edits are dropped before a configuration is there, for slot 1 in basic mode, where it is not
    // shown, and for slot numbers other than 1 and 2.
    if (!m_config || (slot == 1 && !m_advancedMode) || (slot != 1 && slot != 2)) {
        return;
    }
    m_config->slot(slot) = change(m_config->slot(slot));
    m_hasChanges = true;
    emit changed();
}

QCoro::Task<bool> CloudSettingsController::save()
{
    return m_calls.run([&] { return saveInScope(); });
}

QCoro::Task<bool> CloudSettingsController::saveInScope()
{
    if (!canSave()) {
        co_return false;
    }
    QPointer<CloudSettingsController> self(this);
    m_saving = true;
    emit changed();
    // The body is built from both slots even in basic mode; slot 1 then holds what was loaded,
    // since update() refuses to change it.
    const CloudConnectionSettingsUpdate body {m_config->cloud1, m_config->cloud2};
    // A broker's refusal that the device passes on may quote the password.
    rememberTypedSecret(body.cloud1.password);
    rememberTypedSecret(body.cloud2.password);
    std::exception_ptr failure;
    DeviceHttpResponse response;
    try {
        QCoro::Task<DeviceHttpResponse> write = m_api.setCloudConfig(body.toJson());
        response = co_await std::move(write);
        throwIfRefused(response);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // The caller still learns the true result, though there is no state left to update.
        co_return !failure;
    }
    m_saving = false;
    if (failure) {
        m_saveError = deviceErrorText(failure);
        debugLog(QStringLiteral("保存云配置失败: ") + deviceErrorText(failure));
        emit changed();
        co_return false;
    }
    debugLog(QStringLiteral("保存云配置成功: ") + response.toString());
    m_hasChanges = false;
    m_saveError.reset();
    emit changed();
    co_return true;
}

void CloudSettingsController::startPoll()
{
    // The timer is made and connected once, so a second load() does not double the polls; start()
    // on a running timer just begins a new interval. The first poll comes one full interval after
    // the load.
    if (!m_poll) {
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, [this] { poll(); });
    }
    m_poll->start(m_pollInterval);
}

QCoro::Task<> CloudSettingsController::poll()
{
    return m_calls.run([&] { return pollInScope(); });
}

QCoro::Task<> CloudSettingsController::pollInScope()
{
    QPointer<CloudSettingsController> self(this);
    try {
        QCoro::Task<JsonValue> read = m_api.getCloudStatus();
        const JsonValue data = co_await std::move(read);
        const CloudConnectionStatus status = CloudConnectionStatus::fromJson(data.json());
        if (!self) {
            co_return;
        }
        // Only a difference is announced: with slot 1 connected and slot 2 not, the same reply
        // again stays silent, while a reply with both connected emits changed() once. A failed
        // poll keeps the last known state and the timer goes on.
        if (status.cloud1 != m_connected1 || status.cloud2 != m_connected2) {
            m_connected1 = status.cloud1;
            m_connected2 = status.cloud2;
            emit changed();
        }
        debugLog(QStringLiteral("更新云连接状态成功"));
    } catch (...) {
        if (self) {
            debugLog(QStringLiteral("获取云连接状态失败: ") + exceptionText(std::current_exception()));
        }
    }
}
