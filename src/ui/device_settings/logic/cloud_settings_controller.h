#pragma once

#include "core/async/call_scope.h"
#include "model/cloud_connection_settings_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QTimer;
class WyApiClient;

// The cloud uplink page's flows without widgets: the load of both slots, the edits of
// the working copy, the save of both slots and the 10 s poll of their connection state.
//
// In basic mode only slot 2 is edited, always as a standard broker ("StdMqtt" once
// loaded); slot 1 goes back exactly as it was read. A load that fails leaves the
// default configuration on screen but starts no poll and allows no save, so that no
// write is ever built on defaults (the page must be opened again to read again). A
// reply that arrives after the page (and with it this object) is gone changes nothing.
class CloudSettingsController : public QObject {
    Q_OBJECT
public:
    enum class SaveStatus { saving, failed, changed, saved };

    CloudSettingsController(WyApiClient& api, bool advancedMode,
        std::chrono::milliseconds pollInterval = std::chrono::seconds(10), QObject* parent = nullptr);

    bool advancedMode() const { return m_advancedMode; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    // The working copy; none before the load ends.
    const std::optional<CloudConnectionSettingsModel>& config() const { return m_config; }
    bool connected(int slot) const { return slot == 1 ? m_connected1 : m_connected2; }
    bool saving() const { return m_saving; }
    bool hasChanges() const { return m_hasChanges; }
    const std::optional<QString>& saveError() const { return m_saveError; }
    SaveStatus saveStatus() const;
    bool canSave() const { return m_config && !m_loadFailed && !m_saving; }
    bool polling() const;
    // The slots the page shows: both in advanced mode, slot 2 alone in basic mode.
    QList<int> shownSlots() const;

    // Reads both slots and their state; starts the poll after a successful read.
    QCoro::Task<> load();
    // Replaces a slot of the working copy by `change` of it (nothing without a working
    // copy, and for slot 1 in basic mode); marks the page changed.
    void update(int slot, const std::function<CloudConnectionConfig(const CloudConnectionConfig&)>& change);
    // Writes both slots; true on success. Nothing (false) while saving, before a load or
    // after a failed one.
    QCoro::Task<bool> save();

signals:
    // Something shown changed (a redraw; a connection state only when it changed).
    void changed();
    // The read failed ("failed").
    void loadFailedNotice();

private:
    // The bodies of the flows above, run in the controller's call scope: they end with
    // it (with its page).
    QCoro::Task<> loadInScope();
    QCoro::Task<bool> saveInScope();
    QCoro::Task<> pollInScope();
    void startPoll();
    QCoro::Task<> poll();

    WyApiClient& m_api;
    bool m_advancedMode;
    std::chrono::milliseconds m_pollInterval;
    QTimer* m_poll = nullptr;
    std::optional<CloudConnectionSettingsModel> m_config;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_connected1 = false;
    bool m_connected2 = false;
    bool m_saving = false;
    bool m_hasChanges = false;
    std::optional<QString> m_saveError;
    CallScope m_calls;
};
