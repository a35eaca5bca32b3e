/*
 * Translates the reachability and transport medium of QNetworkInformation into a list of
 * connection kinds and announces changes. Both Qt signals lead to update(), which recomputes the
 * list, compares it with m_last and emits only on a difference. checkConnectivity() computes the
 * same list on request without touching m_last, so asking never hides a later report.
 */
#include "core/connectivity_watcher.h"

#include "core/log.h"

#include <QNetworkInformation>
#include <QStringList>

QString connectivityKindName(ConnectivityKind kind)
{
    switch (kind) {
    case ConnectivityKind::none:
        return QStringLiteral("none");
    case ConnectivityKind::wifi:
        return QStringLiteral("wifi");
    case ConnectivityKind::ethernet:
        return QStringLiteral("ethernet");
    case ConnectivityKind::mobile:
        return QStringLiteral("mobile");
    case ConnectivityKind::bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectivityKind::vpn:
        return QStringLiteral("vpn");
    case ConnectivityKind::other:
        return QStringLiteral("other");
    }
    return QString();
}

QString connectivityText(const QList<ConnectivityKind>& kinds)
{
    // Wifi and vpn give "[wifi, vpn]"; an empty list gives "[]".
    QStringList names;
    for (const ConnectivityKind kind : kinds) {
        names.append(connectivityKindName(kind));
    }
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

ConnectivityWatcher::ConnectivityWatcher(QObject* parent)
    : QObject(parent)
{
    // Queued connections copy their arguments through the meta-type system, so the types are
    // registered before a signal can carry them.
    qRegisterMetaType<ConnectivityKind>();
    qRegisterMetaType<QList<ConnectivityKind>>();
}

SystemConnectivityWatcher::SystemConnectivityWatcher(QObject* parent)
    : ConnectivityWatcher(parent)
{
    // The backend is shared by the whole process, so one that is already loaded is used as it is.
    // Only reachability is demanded; a backend that cannot tell the medium leaves it Unknown,
    // which becomes other.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        debugLog(QStringLiteral("no network information backend; connectivity is not watched"));
    }
    if (auto* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivityWatcher::update);
        connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivityWatcher::update);
    }
    // The starting state is stored without a signal, so the first report comes with the first
    // change after it.
    m_last = current();
}

SystemConnectivityWatcher& SystemConnectivityWatcher::instance()
{
    static SystemConnectivityWatcher* watcher = new SystemConnectivityWatcher();
    return *watcher;
}

QList<ConnectivityKind> SystemConnectivityWatcher::kindsFor(int reachability, int transportMedium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Disconnected outranks the medium: with WiFi it still gives [none]. Every other reachability,
    // Unknown included, goes on to the medium.
    if (static_cast<R>(reachability) == R::Disconnected) {
        return {ConnectivityKind::none};
    }
    switch (static_cast<M>(transportMedium)) {
    case M::WiFi:
        return {ConnectivityKind::wifi};
    case M::Ethernet:
        return {ConnectivityKind::ethernet};
    case M::Cellular:
        return {ConnectivityKind::mobile};
    case M::Bluetooth:
        return {ConnectivityKind::bluetooth};
    case M::Unknown:
        break;
    }
    return {ConnectivityKind::other};
}

QList<ConnectivityKind> SystemConnectivityWatcher::current() const
{
    const auto* info = QNetworkInformation::instance();
    // Without a backend, being offline cannot be told, so the answer is other and not none.
    if (!info) {
        return {ConnectivityKind::other};
    }
    return kindsFor(static_cast<int>(info->reachability()), static_cast<int>(info->transportMedium()));
}

QCoro::Task<QList<ConnectivityKind>> SystemConnectivityWatcher::checkConnectivity()
{
    co_return current();
}

void SystemConnectivityWatcher::update()
{
    const QList<ConnectivityKind> now = current();
    // Going from Online to Site on WiFi changes the reachability but leaves [wifi], so nothing is
    // emitted. The new list is stored before the signal, so an update() run from a slot compares
    // against it.
    if (now != m_last) {
        m_last = now;
        emit connectivityChanged(now);
    }
}
