/*
 * Runs the fill-light panel's read and save through one AsyncAction each and reports the outcome
 * by signals. A read passes the device's light list on; a save sends the duty cycle and then, if
 * needed, the adaptive attributes. The save works on copies of the draft, the client pointer and
 * the guarded holder pointer, so its steps use no member of the controller.
 */
#include "ui/device_settings/logic/fill_light_settings_controller.h"

#include "core/log.h"
#include "device/wy_api_client.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

// The duty cycle first; the adaptive keys only after the device took it, and the
// holder reads the attributes again once they are written.
QCoro::Task<> sendDraft(WyApiClient* api, QPointer<WyDeviceBloc> holder, FillLightDraft draft)
{
    QCoro::Task<DeviceHttpResponse> send
        = api->postRpc(WyApiClient::envelope(QStringLiteral("setInfraRedPWM"), draft.lightParams()));
    const DeviceHttpResponse reply = co_await std::move(send);
    debugLog(QStringLiteral("发送补光灯回复：") + reply.toString());
    throwIfRefused(reply);
    // The holder is looked at only after the reply, because it may have been destroyed during the
    // wait. The draft is therefore compared with the attributes as they are now, not as they were
    // when the save began.
    const std::optional<WyDeviceAttribute> attributes = holder ? holder->state().deviceAttribute : std::nullopt;
    if (!attributes) {
        co_return;
    }
    const Json changes = draft.adaptiveChanges(*attributes);
    if (changes.empty()) {
        co_return;
    }
    QCoro::Task<bool> write = api->saveDeviceAttributes(changes);
    const bool written = co_await std::move(write);
    if (!written) {
        // Throwing turns a plain false into a failed save. The duty cycle was already taken by the
        // device and is not rolled back.
        throw std::runtime_error("保存自适应属性失败");
    }
    // Tested again, as the holder may also have gone during the write.
    if (holder) {
        holder->loadDeviceAttributes();
    }
}

} // namespace

FillLightSettingsController::FillLightSettingsController(
    WyApiClient& api, QPointer<WyDeviceBloc> attributes, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_attributes(std::move(attributes))
    , m_load(AsyncAction::deviceText(), QStringLiteral("SettingPwm.getInfraRedPWM-error: "))
    , m_save(AsyncAction::deviceText(), QStringLiteral("发送补光灯请求失败："))
{
    // Each Confirm sends.
    m_save.allowOverlap();
}

QCoro::Task<> FillLightSettingsController::load()
{
    WyApiClient* api = &m_api;
    QCoro::Task<bool> reading = m_load.run<LightList>([api] { return api->getInfraRedPWM(); },
        [this](LightList reply) {
            debugLog(QStringLiteral("getInfraRedPWM-response: ") + reply.toString());
            emit read(reply);
        });
    co_await std::move(reading);
}

QCoro::Task<> FillLightSettingsController::save(FillLightDraft draft)
{
    WyApiClient* api = &m_api;
    const QPointer<WyDeviceBloc> holder = m_attributes;
    // The draft is handed on by value, since a coroutine keeps its parameters across each wait
    // only when they are copies.
    QCoro::Task<bool> sending = m_save.run([api, holder, draft] { return sendDraft(api, holder, draft); },
        [this] { emit saved(); }, [this](const QString&) { emit failed(); });
    co_await std::move(sending);
}
