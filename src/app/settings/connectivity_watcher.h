#pragma once

#include "app/settings/app_config.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

// The network connectivity watcher: the current connection kinds and a notification on
// every change (the list may be empty when nothing is known).
class ConnectivityWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<ConnectionKind>> checkConnectivity() = 0;

signals:
    void connectivityChanged(const QList<ConnectionKind>& kinds);
};

// The product's watcher over QNetworkInformation. Without a backend on the system it
// reports an empty list and never notifies.
class SystemConnectivityWatcher : public ConnectivityWatcher {
    Q_OBJECT
public:
    explicit SystemConnectivityWatcher(QObject* parent = nullptr);

    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override;

    static SystemConnectivityWatcher& instance();

private:
    QList<ConnectionKind> current() const;
    bool m_loaded = false;
};

// A watcher whose kinds are set by hand (tests, tools).
class ManualConnectivityWatcher : public ConnectivityWatcher {
    Q_OBJECT
public:
    using ConnectivityWatcher::ConnectivityWatcher;

    QCoro::Task<QList<ConnectionKind>> checkConnectivity() override;
    void setKinds(const QList<ConnectionKind>& kinds); // notifies

    QList<ConnectionKind> kinds;
};
