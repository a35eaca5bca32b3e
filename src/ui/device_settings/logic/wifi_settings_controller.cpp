/*
 * Reads the device's Wi-Fi state once and saves the form's differences from it. load() and save()
 * start their coroutines inside m_calls, and both replies end in take(), which makes the answer
 * the new base for the next comparison. Until a read has succeeded there is no base, and save()
 * refuses.
 */
#include "ui/device_settings/logic/wifi_settings_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/secret_mask.h"
#include "device/wy_api_client.h"

namespace {

QString measureFailed()
{
    return AppL10n::current().measureFailed();
}

// Lets save(), which is no coroutine itself, answer at once with a finished task.
QCoro::Task<bool> settled(bool result)
{
    co_return result;
}

} // namespace

WifiSettingsController::WifiSettingsController(WyApiClient& api, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_load(AsyncAction::deviceText(measureFailed), QStringLiteral("loadWifi error: "))
    , m_save(AsyncAction::deviceText(measureFailed), QStringLiteral("setWifi error: "))
{
    // The end of loading is announced before the failure text, so slots of failed() already find
    // loading() false.
    connect(&m_load, &AsyncAction::failed, this, [this](const QString& text) {
        m_loading = false;
        emit changed();
        emit failed(text);
    });
    connect(&m_save, &AsyncAction::changed, this, &WifiSettingsController::changed);
    connect(&m_save, &AsyncAction::failed, this, &WifiSettingsController::failed);
}

QCoro::Task<> WifiSettingsController::load()
{
    return m_calls.run([&] { return loadInScope(); });
}

QCoro::Task<> WifiSettingsController::loadInScope()
{
    QCoro::Task<bool> read = m_load.run<WifiInfo>([this] { return m_api.getWifi(); },
        [this](WifiInfo info) {
            // Cleared before take(), whose read() signal may lead a slot to ask loading().
            m_loading = false;
            take(info);
            emit changed();
        });
    co_await std::move(read);
}

QCoro::Task<bool> WifiSettingsController::save(WifiDraft draft)
{
    // After a failed read m_loading is false but m_info is still empty, so it needs its own test.
    if (m_loading || m_save.busy() || !m_info) {
        return settled(false);
    }
    const std::optional<SetWifiParams> changes = wifiChanges(draft, *m_info);
    if (!changes) {
        return settled(true);
    }
    // The device's failure text may repeat the pass phrases.
    rememberTypedSecret(draft.clientPassword);
    rememberTypedSecret(draft.apPassword);
    // saveInScope() takes the changes by value, so its coroutine keeps a copy after this local is
    // gone.
    return m_calls.run([&] { return saveInScope(*changes); });
}

QCoro::Task<bool> WifiSettingsController::saveInScope(SetWifiParams changes)
{
    QCoro::Task<bool> write = m_save.run<WifiInfo>(
        [this, changes] { return m_api.setWifi(changes); }, [this](WifiInfo info) { take(info); });
    const bool saved = co_await std::move(write);
    co_return saved;
}

void WifiSettingsController::take(const WifiInfo& info)
{
    // Stored before the signal, because slots of read() look at info().
    m_info = info;
    emit read();
}
