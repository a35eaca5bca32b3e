#pragma once

// A simulated measuring device: a real server on 127.0.0.1 that speaks the device's
// whole surface, for tests (in-process), scripts/run.sh and the benchmarks (the
// `device-sim` executable, main.cpp).
//
// On one port of the caller's choice it serves
//  - POST "/api/rpc": every RPC method the client sends (SimDevice answers them and
//    keeps the state: targets, attributes, schedule, network, Wi-Fi, clock with a
//    settable drift, fill lights, ISP, cruise paths and motors of the motorised
//    models), and the record source's "getDisplacementRecords" for the measurement
//    engine's sync (tools/record-source);
//  - GET "/api/attribute" (identity probe), GET and POST "/api/device_profile" and
//    "/api/config/cloud", GET "/api/cloud/status";
//  - the push WebSocket "/ws": the run state on connect and on every change, motor
//    angles while a motor turns, the target list after every change, displacements
//    of every target at the push rate while measuring, environment and resource
//    readings, a picture after "wyGetLatestPicture", and the events after
//    "initRefTargets" and "wyFactoryCalibration";
//  - DNS-SD questions sent to it by unicast on the same port number (UDP), answered
//    for its own id, model and name (tools/dnssd-responder).
//
// Use:
//
//     devicesim::DeviceSimulator sim({.deviceId = "WY1", .model = "J3"});
//     quint16 port = sim.start();            // 0: a free port; returns 0 on failure
//     sim.setPushInterval(200ms);            // displacement frames 5 times a second
//     sim.faults().delay = 300ms;            // every HTTP reply waits 300 ms
//     sim.setRefuseConnections(true);        // connections are refused until false
//     sim.pushFrame(json);                   // any frame to every push connection
//     sim.rpcRequests("setWifi");            // what the client sent
//
// Everything runs on the thread that created the object (the UI thread in tests).

#include "core/json.h"

#include "dnssd-responder/dnssd_responder.h"

#include "sim_device.h"
#include "sim_faults.h"
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DnsSdResponder;
class QTcpServer;
class QTimer;
class QWebSocket;

namespace devicesim {

// One request as it arrived.
struct DeviceSimRequest {
    QString httpMethod; // "GET", "POST", ...
    QString path; // "/api/rpc"
    QByteArray body;
    Json json; // the body as JSON; null when it is not JSON
    QString rpcMethod; // "method" of an "/api/rpc" body; empty otherwise
    Json params; // "params" of an "/api/rpc" body
    std::int64_t receivedAtMs = 0;
};

struct DeviceSimOptions : SimDeviceOptions {
    std::chrono::milliseconds pushInterval {1000}; // displacement frames while measuring
    std::chrono::milliseconds environmentInterval {10000}; // environment and resource frames
    std::chrono::milliseconds rebootDowntime {2000}; // refused connections after a reboot
    bool dnsSd = true; // answer DNS-SD on the same port (UDP)
    // DNS-SD faults (sim_faults.h): the TXT record says "deviceId=" (the client must ask
    // the device itself), and/or it holds odd lines (no "=", an empty key, a duplicate
    // key, a 255-byte string).
    bool dnsSdEmptyDeviceId = false;
    bool dnsSdOddTxtLines = false;
    // Further devices on loopback that this simulator's DNS-SD answers also announce
    // (a demo with more devices than the client's one DNS-SD destination).
    QList<DnsSdResponderDevice> dnsSdAlso;
    // The request log keeps the latest this many requests.
    qsizetype keptRequests = 10000;
};

class DeviceSimulator : public QObject {
    Q_OBJECT
public:
    explicit DeviceSimulator(DeviceSimOptions options = {}, QObject* parent = nullptr);
    ~DeviceSimulator() override;

    // Listens on 127.0.0.1 (port 0: a free one) and starts the push timers. Returns the
    // port, 0 when it cannot listen. A DNS-SD port that is taken is only a warning.
    quint16 start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // The device itself (state and RPC answers); change it at will between calls.
    SimDevice& device() { return m_device; }
    const SimDevice& device() const { return m_device; }
    void setModel(const QString& model);
    void setDeviceId(const QString& id);
    void setDeviceName(const QString& name);
    void setStatus(const QString& status); // pushes the new run state

    DeviceSimFaults& faults() { return m_faults; }
    void setFaults(const DeviceSimFaults& faults) { m_faults = faults; }
    // Closes (true) or reopens (false) the listening socket: new connections are refused.
    void setRefuseConnections(bool refuse);
    bool refusingConnections() const { return m_refusing; }

    // Replaces the device's answer to an RPC method (or, for a key that starts with
    // "/", to any request of that path) by this body with HTTP 200, for every later
    // call until cleared with std::nullopt. The call is still logged; the state does
    // not change.
    void setReply(const QString& rpcMethod, std::optional<Json> body);
    // The same with a raw body of any content type ("text/plain" for a text reply).
    void setRawReply(const QString& rpcMethod, QByteArray body, QByteArray contentType = "text/plain");

    // Push stream.
    void setPushInterval(std::chrono::milliseconds interval);
    void setEnvironmentInterval(std::chrono::milliseconds interval);
    // A frame goes to every connection whose unsent frames stay below
    // kMaxQueuedPushBytes; a client that does not read misses frames instead of making
    // the simulator hold them (framesDropped() counts the misses).
    static constexpr qint64 kMaxQueuedPushBytes = 32LL * 1024 * 1024;
    void pushFrame(const Json& frame); // a JSON text frame to every connection
    void pushText(const QByteArray& text); // any text frame
    void pushBinary(const QByteArray& data);
    void dropPushConnections(); // closes every push socket abruptly
    int pushConnectionCount() const;
    // A ping after the frames pushed so far, on every connection; pongsReceived() counts
    // the answers. A client answers the ping only once it has read every frame before
    // it, so a pong says the client has them all.
    void pingPushConnections();
    int pongsReceived() const { return m_pongs; }

    // The answers to requests that match `only` (RPC methods or paths, as the faults'
    // onlyMethods; empty: every request) are held until releaseHeldReplies(), for a
    // test that must order a reply after something else. The requests are logged as
    // they come.
    void holdReplies(QStringList only);
    void releaseHeldReplies();
    int framesSent() const { return m_framesSent; }
    int framesDropped() const { return m_framesDropped; }

    // Request log, oldest first: the latest `keptRequests` requests (DeviceSimOptions).
    const QList<DeviceSimRequest>& requests() const { return m_requests; }
    QList<DeviceSimRequest> rpcRequests(const QString& method = {}) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const QString& httpMethod, const QString& path, const QString& rpcMethod);
    void pushConnected();

private:
    class Server;
    friend class Server;

    struct Reply {
        int status = 200;
        QByteArray body;
        bool drop = false; // close the connection without a reply
        bool silent = false; // never answer
        bool held = false; // answered at releaseHeldReplies()
        std::chrono::milliseconds delay {0};
        QByteArray contentType = "application/json";
    };
    struct ScriptedReply {
        QByteArray body;
        QByteArray contentType;
    };

    Reply handle(const QString& method, const QString& path, const QByteArray& body);
    Reply answerRpc(DeviceSimRequest& request);
    Reply jsonReply(const Json& body) const;
    void acceptWebSockets();
    void sendPushes(const QList<SimPush>& pushes);
    void pushTick();
    void environmentTick();
    void motorTick();
    void reboot();
    void updateDnsSd();
    bool listenTcp();

    DeviceSimOptions m_options;
    SimDevice m_device;
    DeviceSimFaults m_faults;
    std::unique_ptr<Server> m_server;
    QTcpServer* m_tcp = nullptr;
    DnsSdResponder* m_dnsSd = nullptr;
    quint16 m_port = 0;
    bool m_refusing = false;
    QList<QWebSocket*> m_sockets;
    QTimer* m_pushTimer = nullptr;
    QTimer* m_environmentTimer = nullptr;
    QTimer* m_motorTimer = nullptr;
    int m_framesSent = 0;
    int m_framesDropped = 0;
    int m_pongs = 0;
    std::optional<QStringList> m_holding;
    QList<std::function<void()>> m_held;
    QList<DeviceSimRequest> m_requests;
    QMap<QString, ScriptedReply> m_scripted;
};

} // namespace devicesim
