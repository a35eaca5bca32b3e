#pragma once

#include "app/async/async_action.h"
#include "core/async/call_scope.h"
#include "model/wifi_info.h"
#include "ui/device_settings/logic/wifi_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class WyApiClient;

// The Wi-Fi panel's flows without widgets: the one read of the device's Wi-Fi state and
// the save of what a checked form changes against it. Both end with the controller (with
// its page); a failure is reported once through failed(), in the user's language.
class WifiSettingsController : public QObject {
    Q_OBJECT
public:
    explicit WifiSettingsController(WyApiClient& api, QObject* parent = nullptr);

    // True until the first read has ended (either way).
    bool loading() const { return m_loading; }
    bool saving() const { return m_save.busy(); }
    // The device's last answer; none before a successful read.
    const std::optional<WifiInfo>& info() const { return m_info; }

    QCoro::Task<> load();
    // Sends what the trimmed, checked `draft` changes against the device's answer. True
    // when it was saved or nothing differs; false while loading or saving, before a
    // successful read, or when the write failed.
    QCoro::Task<bool> save(WifiDraft draft);

signals:
    // loading() or saving() changed.
    void changed();
    // The device answered with its Wi-Fi state (info() holds it).
    void read();
    // A read or write failed with this text.
    void failed(const QString& text);

private:
    QCoro::Task<> loadInScope();
    QCoro::Task<bool> saveInScope(SetWifiParams changes);
    void take(const WifiInfo& info);

    WyApiClient& m_api;
    std::optional<WifiInfo> m_info;
    bool m_loading = true;
    AsyncAction m_load;
    AsyncAction m_save;
    CallScope m_calls;
};
