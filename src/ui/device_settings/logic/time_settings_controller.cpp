/*
 * Turns the panel's wishes into device calls, each run through its own AsyncAction, and keeps the
 * answers (clock text, offset, zone, zone list) for the panel to read. The user's actions check
 * busy() before they call the device, and the two that ask a question test the controller again
 * once the answer is in, since it may be gone by then. Replies are stored in the success
 * callbacks; a failure leaves the stored values as they were and sends a notice. load() has to
 * come first, as busy() stays true until its read has ended.
 */
#include "ui/device_settings/logic/time_settings_controller.h"

#include "app/l10n/app_l10n.h"
#include "device/wy_api_client.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/logic/time_rules.h"

namespace {

// The panel says "failed" whatever the device answered.
QString failedText(std::exception_ptr)
{
    return AppL10n::current().measureFailed();
}

struct ClockAndZones {
    GetSysTimeResponse clock;
    GetAvailableTimezonesResponse zones;
};

// Both questions go out at once.
QCoro::Task<ClockAndZones> readClockAndZones(WyApiClient* api)
{
    // A QCoro task starts running when it is created, so both calls are under way before the first
    // co_await. Creating the second one after that wait would run them one after the other.
    QCoro::Task<GetSysTimeResponse> clockTask = api->getSysTime();
    QCoro::Task<GetAvailableTimezonesResponse> zonesTask = api->getAvailableTimezones();
    ClockAndZones both;
    // An exception from either call leaves through its co_await, so the caller gets both answers
    // or none.
    both.clock = co_await std::move(clockTask);
    both.zones = co_await std::move(zonesTask);
    co_return both;
}

QCoro::Task<GetSysTimeResponse> readClockAfter(WyApiClient* api, bool syncFirst)
{
    // An exception from the set leaves here, so no read follows it.
    if (syncFirst) {
        QCoro::Task<SetSysTimeResponse> set = api->syncSysTimeWithLocalNow();
        co_await std::move(set);
    }
    QCoro::Task<GetSysTimeResponse> read = api->getSysTime();
    co_return co_await std::move(read);
}

// The holder learns the server as soon as the device took it.
QCoro::Task<> sendNtpServer(WyApiClient* api, QPointer<WyDeviceBloc> holder, std::optional<QString> server)
{
    QCoro::Task<DeviceHttpResponse> send = api->setNtpServer(server);
    const DeviceHttpResponse reply = co_await std::move(send);
    throwIfRefused(reply);
    // The holder may have gone during the wait, or may hold no attributes. The copy is made from
    // its state as it is now, so attribute changes that came in during the call are kept.
    if (holder && holder->state().deviceAttribute) {
        WyDeviceAttribute::Changes changes;
        changes.ntpServer = server ? Nullable<QString>(*server) : Nullable<QString>(explicitNull);
        holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
    }
}

} // namespace

TimeSettingsController::TimeSettingsController(
    WyApiClient& api, QPointer<WyDeviceBloc> attributes, Ask ask, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_attributes(std::move(attributes))
    , m_ask(std::move(ask))
    , m_load(failedText)
    , m_refresh(failedText)
    , m_sync(failedText)
    , m_zone(failedText)
    , m_ntp(failedText)
{
    for (AsyncAction* action : {&m_load, &m_refresh, &m_sync, &m_zone, &m_ntp}) {
        connect(action, &AsyncAction::changed, this, &TimeSettingsController::changed);
    }
}

bool TimeSettingsController::busy() const
{
    // m_loading stands in for m_load. It is true from construction, so the controller counts as
    // busy even before load() is called.
    return m_loading || m_refresh.busy() || m_sync.busy() || m_zone.busy() || m_ntp.busy();
}

void TimeSettingsController::showClock(const DeviceTimeInfo& info)
{
    m_deviceTime = formatDateTimeWithoutTimezone(info.dateTime);
    m_offset = info.timezoneOffset;
}

QCoro::Task<> TimeSettingsController::load()
{
    QPointer<TimeSettingsController> self(this);
    WyApiClient* api = &m_api;
    QCoro::Task<bool> reading = m_load.run<ClockAndZones>([api] { return readClockAndZones(api); },
        [this](ClockAndZones both) {
            showClock(both.clock.data);
            m_zones = both.zones.data.timezones;
            m_currentZone = both.clock.data.timezone;
            // A zone the device reports but does not offer cannot be shown in the list, so it
            // counts as none: with zones "UTC" and "Asia/Tokyo" and a clock in "Europe/Paris",
            // m_currentZone ends empty.
            if (m_currentZone && !m_zones.contains(*m_currentZone)) {
                m_currentZone.reset();
            }
            m_loading = false;
        },
        [this](const QString& text) {
            // Cleared before the signals, so that a slot asking busy() no longer sees the first
            // read.
            m_loading = false;
            emit changed();
            emit notice(text, true);
        });
    const bool read = co_await std::move(reading);
    // The controller may be destroyed during the wait, so self is tested before any member is
    // used.
    if (self && read) {
        emit zoneSettled();
    }
}

QCoro::Task<> TimeSettingsController::refresh()
{
    if (busy()) {
        co_return;
    }
    QCoro::Task<> read = readClock(&m_refresh, false);
    co_await std::move(read);
}

QCoro::Task<> TimeSettingsController::syncLocalTime()
{
    if (busy()) {
        co_return;
    }
    QPointer<TimeSettingsController> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> question = m_ask(t.timeConfirmSync(), t.timeConfirmSyncText());
    const bool yes = co_await std::move(question);
    // The question can stay open for long: the controller may be gone or another action may have
    // started. self is tested before busy(), which reads members.
    if (!yes || !self || busy()) {
        co_return;
    }
    QCoro::Task<> sync = readClock(&m_sync, true);
    co_await std::move(sync);
}

// Shared by refresh() and syncLocalTime(): `action` decides which of the two shows as busy,
// `syncFirst` whether the clock is set before it is read. zoneSettled() follows a failure too.
QCoro::Task<> TimeSettingsController::readClock(AsyncAction* action, bool syncFirst)
{
    QPointer<TimeSettingsController> self(this);
    WyApiClient* api = &m_api;
    QCoro::Task<bool> reading
        = action->run<GetSysTimeResponse>([api, syncFirst] { return readClockAfter(api, syncFirst); },
            [this, syncFirst](GetSysTimeResponse clock) {
                showClock(clock.data);
                // A reply without a zone keeps the one known so far.
                if (clock.data.timezone) {
                    m_currentZone = clock.data.timezone;
                }
                if (syncFirst) {
                    emit notice(AppL10n::current().measureSuccessful(), false);
                }
            },
            [this](const QString& text) { emit notice(text, true); });
    co_await std::move(reading);
    if (self) {
        emit zoneSettled();
    }
}

QCoro::Task<> TimeSettingsController::saveNtpServer(std::optional<QString> server)
{
    if (busy()) {
        co_return;
    }
    // The API pointer and the holder are copied out, so the running call does not reach through
    // the controller for them.
    WyApiClient* api = &m_api;
    const QPointer<WyDeviceBloc> holder = m_attributes;
    QCoro::Task<bool> sending = m_ntp.run([api, holder, server] { return sendNtpServer(api, holder, server); },
        [this, server] {
            emit ntpSaved(server);
            emit notice(AppL10n::current().measureSuccessful(), false);
        },
        [this](const QString& text) { emit notice(text, true); });
    co_await std::move(sending);
}

QCoro::Task<> TimeSettingsController::selectZone(QString zone)
{
    // The list already shows the user's choice, so a refused one must still emit zoneSettled() to
    // bring it back to the current zone.
    if (zone.isEmpty() || busy()) {
        emit zoneSettled();
        co_return;
    }
    if (m_currentZone && zone == *m_currentZone) {
        co_return;
    }
    QPointer<TimeSettingsController> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> question = m_ask(t.timeConfirmZone(), t.timeConfirmZoneText(zone));
    const bool yes = co_await std::move(question);
    if (!self) {
        co_return;
    }
    if (!yes) {
        emit zoneSettled();
        co_return;
    }
    QCoro::Task<> apply = applyZone(zone);
    co_await std::move(apply);
}

QCoro::Task<> TimeSettingsController::applyZone(QString zone)
{
    if (busy()) {
        co_return;
    }
    QPointer<TimeSettingsController> self(this);
    WyApiClient* api = &m_api;
    QCoro::Task<bool> setting = m_zone.run<SetTimeZoneResponse>([api, zone] { return api->setTimeZone(zone); },
        [this](SetTimeZoneResponse reply) {
            // The zone inside the returned clock wins; the reply's own zone is used only when the
            // clock names none.
            m_currentZone = reply.data.deviceTime.timezone.value_or(reply.data.timezone);
            showClock(reply.data.deviceTime);
            emit notice(AppL10n::current().measureSuccessful(), false);
        },
        [this](const QString& text) { emit notice(text, true); });
    co_await std::move(setting);
    // Emitted after a failure as well: m_currentZone is then unchanged, and the list returns to
    // it.
    if (self) {
        emit zoneSettled();
    }
}
