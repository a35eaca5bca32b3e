#pragma once

#include "platform/telemetry_values.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// One update of a latest-value (time-series) subscription: for some of the subscribed
// keys, in the order the platform sent them, a list of time-stamped values whose last
// is the latest; or an error (`errorCode` not 0 with an `errorMsg`).
struct LatestValueUpdate {
    QList<std::pair<QString, QList<brenmor_client::TsValue>>> data;
    int errorCode = 0;
    std::optional<QString> errorMsg;

    // The values of a key; nullptr when the update has none for it.
    const QList<brenmor_client::TsValue>* values(const QString& key) const;
};
Q_DECLARE_METATYPE(LatestValueUpdate)

// One subscription of a device entity's latest values, as the platform's telemetry
// WebSocket serves it (the socket, its authentication and reconnection are the
// platform client's). `subscribe` registers and sends the subscription command and
// throws when it cannot; `unsubscribe` sends the unsubscribe command and closes the
// subscription, which ends its update stream (`finished`).
class LatestValueSubscription : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void subscribe() = 0;
    virtual void unsubscribe() = 0;

signals:
    void update(const LatestValueUpdate& update);
    void failed(const QString& error); // an error of the update stream
    void finished(); // the update stream has ended
};

// What the platform push channel needs of the platform: the login state and latest-value
// subscriptions (scope "LATEST_TELEMETRY") of a device entity's keys.
class PlatformTelemetryLink {
public:
    virtual ~PlatformTelemetryLink() = default;

    virtual bool authenticated() const = 0;
    virtual std::unique_ptr<LatestValueSubscription> createLatestValueSubscription(
        QString deviceEntityId, QStringList keys)
        = 0;
};
