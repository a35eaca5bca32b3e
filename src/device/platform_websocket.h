#pragma once

#include "device/base_websocket.h"
#include "device/latest_value_subscription.h"

#include <QString>
#include <QStringList>

#include <memory>

// The push channel over the platform, used while the device cannot be reached on the
// local network: a latest-value subscription of the device entity to the keys
// "displacement", "wyChildId", "wyParentId", "cruiseMeasureState", "image" and
// "Event", each update turned into the same push messages as the device's own frames
// (displacement, run state, picture, event, in that order). connect() completes at
// once, without waiting for a first update.
class PlatformWebsocket : public BaseWebsocket {
public:
    PlatformWebsocket(QString deviceUuid, std::shared_ptr<WebSocketMessageStream> stream,
        std::shared_ptr<PlatformTelemetryLink> platform);
    ~PlatformWebsocket() override;

    // Raises "PlatformWebsocket: deviceUuid is empty" or "PlatformWebsocket: not
    // authenticated" (DeviceCallError), or what the subscription raises.
    QCoro::Task<> connect() override;
    void disconnect() override;

    bool isOpen() const { return m_subscription != nullptr; }
    const QString& deviceUuid() const { return m_deviceUuid; }

    // Failed platform checks in a row; the connection manager's, never touched here.
    int failureCount = 0;

    // The subscribed keys, in order.
    static const QStringList& keys();
    // The wire status of a run state word ("measuring" -> "1"); empty for other words.
    static QString statusOfRunState(const QString& word);

    // Maps one update onto the message stream (exposed for tests of the mapping).
    void handleUpdate(const LatestValueUpdate& update);

private:
    QString m_deviceUuid;
    std::shared_ptr<PlatformTelemetryLink> m_platform;
    std::unique_ptr<LatestValueSubscription> m_subscription;
    std::unique_ptr<QObject> m_listener;
    int m_unknownCount = 0;
};
