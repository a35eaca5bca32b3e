/*
 * Reports the kind of network connection from QNetworkInformation, or a list set by hand in
 * ManualConnectivityWatcher. The system watcher loads a backend once in its constructor; after
 * that, each change signal makes current() read the state afresh and emits the result. An empty
 * list stands for an unknown state, {none} for a known lack of connection.
 */
#include "app/settings/connectivity_watcher.h"

#include <QNetworkInformation>

SystemConnectivityWatcher::SystemConnectivityWatcher(QObject* parent) : ConnectivityWatcher(parent)
{
    m_loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!m_loaded) {
        return;
    }
    auto* info = QNetworkInformation::instance();
    const auto notify = [this] { emit connectivityChanged(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, notify);
    // Only reachability was required of the backend, so the medium is optional; with it, a change
    // from WiFi to Ethernet is reported even when reachability stays the same.
    if (info->supports(QNetworkInformation::Feature::TransportMedium)) {
        connect(info, &QNetworkInformation::transportMediumChanged, this, notify);
    }
}

SystemConnectivityWatcher& SystemConnectivityWatcher::instance()
{
    static SystemConnectivityWatcher* watcher = new SystemConnectivityWatcher();
    return *watcher;
}

QList<ConnectionKind> SystemConnectivityWatcher::current() const
{
    if (!m_loaded || !QNetworkInformation::instance()) {
        return {};
    }
    const auto* info = QNetworkInformation::instance();
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return {};
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::none};
    // The remaining states count as connected, and the transport medium then decides the kind.
    default:
        break;
    }
    if (!info->supports(QNetworkInformation::Feature::TransportMedium)) {
        return {ConnectionKind::other};
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::mobile};
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::bluetooth};
    default:
        break;
    }
    return {ConnectionKind::other};
}

QCoro::Task<QList<ConnectionKind>> SystemConnectivityWatcher::checkConnectivity() { co_return current(); }

QCoro::Task<QList<ConnectionKind>> ManualConnectivityWatcher::checkConnectivity() { co_return kinds; }

void ManualConnectivityWatcher::setKinds(const QList<ConnectionKind>& k)
{
    // Stored before the signal, so a slot that calls checkConnectivity() gets the new list; an
    // equal list is signalled too.
    kinds = k;
    emit connectivityChanged(kinds);
}
