#pragma once

#include "app/async/async_action.h"
#include "model/device_time_info.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class WyApiClient;
class WyDeviceBloc;

// The "Time & Region" panel's flows without widgets: the first read of the device's
// clock and zones, a refresh of the clock, its sync to the computer's clock, a new time
// zone and a new NTP server. One device call runs at a time; every action is refused
// while one runs. A call runs in the call scope current when it starts (the panel's);
// once the controller is gone, a reply changes nothing.
class TimeSettingsController : public QObject {
    Q_OBJECT
public:
    // Whether the user confirms (title, text): the panel's question before a sync and
    // before a new zone.
    using Ask = std::function<QCoro::Task<bool>(QString title, QString text)>;

    // `attributes`: the device page's attribute holder, which keeps the NTP server once
    // saved (none: nothing is kept).
    TimeSettingsController(WyApiClient& api, QPointer<WyDeviceBloc> attributes, Ask ask, QObject* parent = nullptr);

    bool busy() const;
    const std::optional<QString>& deviceTime() const { return m_deviceTime; }
    const std::optional<QString>& offset() const { return m_offset; }
    const std::optional<QString>& currentZone() const { return m_currentZone; }
    const QStringList& zones() const { return m_zones; }

    // Reads the clock and the zones the device offers.
    QCoro::Task<> load();
    QCoro::Task<> refresh();
    // Asks first; then sets the device clock to the computer's and reads it again.
    QCoro::Task<> syncLocalTime();
    // Sends the server (none clears it).
    QCoro::Task<> saveNtpServer(std::optional<QString> server);
    // A zone chosen in the list: asks first (nothing for the current zone).
    QCoro::Task<> selectZone(QString zone);

signals:
    // busy() or what is shown changed.
    void changed();
    // The list shows the current zone again (after a read, a refused choice or a change).
    void zoneSettled();
    // The device took the server (none: cleared).
    void ntpSaved(const std::optional<QString>& server);
    // A text to show; a failure when `failure`.
    void notice(const QString& text, bool failure);

private:
    QCoro::Task<> readClock(AsyncAction* action, bool syncFirst);
    QCoro::Task<> applyZone(QString zone);
    void showClock(const DeviceTimeInfo& info);

    WyApiClient& m_api;
    QPointer<WyDeviceBloc> m_attributes;
    Ask m_ask;
    bool m_loading = true;
    std::optional<QString> m_deviceTime;
    std::optional<QString> m_offset;
    std::optional<QString> m_currentZone;
    QStringList m_zones;
    AsyncAction m_load;
    AsyncAction m_refresh;
    AsyncAction m_sync;
    AsyncAction m_zone;
    AsyncAction m_ntp;
};
