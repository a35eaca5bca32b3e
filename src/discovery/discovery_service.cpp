/*
 * Gates what a source emits: publish passes batches on until dispose sets a flag that is never
 * cleared.
 */
#include "discovery/discovery_service.h"

DiscoveryService::DiscoveryService(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<DiscoveredDevice>();
    qRegisterMetaType<QList<DiscoveredDevice>>();
}

void DiscoveryService::dispose()
{
    m_disposed = true;
}

void DiscoveryService::publish(const QList<DiscoveredDevice>& batch)
{
    if (!m_disposed) {
        emit results(batch);
    }
}
