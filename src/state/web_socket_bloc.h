#pragma once

#include "core/async/call_scope.h"
#include "core/connectivity_watcher.h"
#include "core/json.h"
#include "device/base_websocket.h"
#include "device/device_websocket.h"
#include "state/web_socket_state.h"
#include "storage/wy_device_repository.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class WyApiClient;
class WyDeviceBloc;

namespace brenmor_client {
class TbClientService;
}

// The open device's connection manager (one per opened device page).
//
// Every heartbeat (3 s) it checks whether the device answers on the local network and
// is the expected device (POST "getAttribute" straight to the device). It keeps the
// shared device API client's base address in line with the answer, refreshes the
// attribute state holder from each successful check (and the device picture size from
// the model), and opens the device's own push channel or, when the device cannot be
// reached locally and a platform user is signed in, the platform's. On the local route
// only a device-id mismatch switches to the platform at once; on the platform route
// the second failed platform check in a row drops the platform channel and tries the
// device. A saved address that changed meanwhile is reloaded and tried at once.
//
// Every push message of the current channel goes onto one message stream that stays
// the same across channel changes; run-state messages also go to the attribute state
// holder. The phase is published for the app bar.
//
// At most one check runs at a time. performHeartbeatCheck() during a check completes
// when that check ends. close() stops the heartbeat, drops the channel without
// publishing a phase and clears the base address; a check still running then changes
// nothing more (no base address, no attribute refresh, no channel).
class WebSocketBloc : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds heartbeatInterval {3000};
        // The local check: the device must have answered (reply headers) within the
        // connect time-out, and the whole reply within the request time-out.
        std::chrono::milliseconds localConnectTimeout {4800};
        std::chrono::milliseconds localRequestTimeout {30000};
        DeviceWebsocket::Options deviceChannel {};
    };

    // What the manager works with: the page's device API client (whose base address it
    // keeps; it must outlive the manager), the platform login service (nullptr: never
    // signed in) and the connectivity watcher (nullptr: none).
    struct Links {
        WyApiClient& api;
        brenmor_client::TbClientService* platform = nullptr;
        ConnectivityWatcher* connectivity = nullptr;
    };

    // Starts at once: clears the base address, runs a first check (not awaited) and
    // starts the heartbeat. `device` must outlive the manager.
    WebSocketBloc(
        WyDeviceBloc& device, QString ipAddress, int port, Links links, Options options, QObject* parent = nullptr);
    WebSocketBloc(WyDeviceBloc& device, QString ipAddress, int port, Links links, QObject* parent = nullptr);
    // Closes the manager when still open.
    ~WebSocketBloc() override;

    const WebSocketState& state() const { return m_state; }
    // The id of the device the manager watches (the attribute state holder's).
    const QString& deviceId() const { return m_deviceId; }

    // One check; completes when it ends. While another check runs it completes when
    // that one ends; after close() at once. An unexpected failure (the saved device
    // cannot be read) is raised.
    QCoro::Task<> performHeartbeatCheck();

    // disconnected while connecting, else the link of the current channel
    // (disconnected without one).
    WebsocketConnectStatus getStatus() const;

    // Every push message of the current channel, in arrival order.
    WebSocketMessageStream& messages() { return m_messages; }

    // The address of the local check ("http://<address>:<port>").
    QString directAddress() const;

    void close();
    bool isClosed() const { return m_closed; }

    // MessageReceived: puts the message on the stream (unless closed) and routes it.
    void messageReceived(const WebSocketMessagePtr& message);

signals:
    void stateChanged(const WebSocketState& state);

private:
    // The bodies of the events above, run in the holder's call scope.
    QCoro::Task<> performHeartbeatCheckInScope();
    enum class UpdateResult { success, idMismatch, transportFailure };
    enum class ChannelKind { device, platform };

    void start();
    void publishPhase(WebSocketPhase phase, std::optional<QString> error);
    void onConnectivity(const QList<ConnectivityKind>& kinds);
    void onAuthenticationChanged();
    void onHeartbeat();
    QCoro::Task<> readInitialConnectivity();
    QCoro::Task<> tick();
    QCoro::Task<> runCheck();
    QCoro::Task<UpdateResult> updateAttributesViaDevice(bool reload);
    QCoro::Task<UpdateResult> checkDeviceOnce();
    QCoro::Task<bool> reloadDirectAddressFromRepository();
    QCoro::Task<bool> updateAttributesViaPlatform();
    void updateAttributes(const Json& data);
    QCoro::Task<> openDeviceChannel(Device saved);
    QCoro::Task<> openPlatformChannel(QString entityId);
    QCoro::Task<> openSavedDeviceChannel(QString missingText);
    QCoro::Task<> openSavedPlatformChannel(QString missingText);
    QCoro::Task<> connectWebsocket(std::shared_ptr<BaseWebsocket> channel, ChannelKind kind);
    void listen(const std::shared_ptr<BaseWebsocket>& channel);
    void cleanupConnections(bool publishDisconnected);
    void rebase(const QString& address);
    bool stopped() const { return m_closed; }

    QPointer<WyDeviceBloc> m_device;
    QString m_deviceId;
    WyDeviceRepository m_repository;
    WyApiClient* m_api;
    QPointer<brenmor_client::TbClientService> m_platform;
    QPointer<ConnectivityWatcher> m_connectivity;
    Options m_options;

    QMetaObject::Connection m_connectivityListener;
    QMetaObject::Connection m_authListener;
    std::shared_ptr<BaseWebsocket> m_channel;
    ChannelKind m_channelKind = ChannelKind::device;
    QList<QMetaObject::Connection> m_channelListener;
    QTimer m_heartbeat;
    bool m_checkRunning = false;
    std::shared_ptr<QPromise<void>> m_checkDone;
    std::optional<QList<ConnectivityKind>> m_lastConnectivity;
    std::optional<bool> m_hasWifi;
    QString m_ipAddress;
    int m_port;
    WebSocketMessageStream m_messages;
    WebSocketState m_state;
    bool m_closed = false;
    // The scope of the checks and channel openings; close() ends it.
    CallScope m_calls;
};
