#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// The kinds of network connection the computer has.
enum class ConnectivityKind { none, wifi, ethernet, mobile, bluetooth, vpn, other };

QString connectivityKindName(ConnectivityKind kind); // "none", "wifi", "ethernet", ...
QString connectivityText(const QList<ConnectivityKind>& kinds); // "[wifi, ethernet]"

// Watches the computer's network connectivity: the current connection kinds, and a
// report on `connectivityChanged` whenever they change (a report equal to the
// previous one is not delivered).
class ConnectivityWatcher : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityWatcher(QObject* parent = nullptr);

    virtual QCoro::Task<QList<ConnectivityKind>> checkConnectivity() = 0;

signals:
    void connectivityChanged(const QList<ConnectivityKind>& kinds);
};

// The system's watcher, over QNetworkInformation. Without a usable backend it
// reports [other] and never changes.
class SystemConnectivityWatcher : public ConnectivityWatcher {
    Q_OBJECT
public:
    explicit SystemConnectivityWatcher(QObject* parent = nullptr);

    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override;

    // The one watcher of the application (created on first use, never destroyed).
    static SystemConnectivityWatcher& instance();

    // The connection kinds for a reachability and transport medium reported by
    // QNetworkInformation (passed as their enum values).
    static QList<ConnectivityKind> kindsFor(int reachability, int transportMedium);

private:
    QList<ConnectivityKind> current() const;
    void update();

    QList<ConnectivityKind> m_last;
};

Q_DECLARE_METATYPE(ConnectivityKind)
