#pragma once

#include "model/discovered_device.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

// The contract of a discovery source. Each finding is published as one batch on
// `results`, only while the source is open; `dispose` closes it for good. `start`
// and `stop` may be called repeatedly, in any order.
class DiscoveryService : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryService(QObject* parent = nullptr);

    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;

    // Stops publishing; nothing is published afterwards.
    virtual void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void results(const QList<DiscoveredDevice>& batch);

protected:
    // Emits `results` unless the source has been disposed.
    void publish(const QList<DiscoveredDevice>& batch);

private:
    bool m_disposed = false;
};
