/*
 * Builds the gateway records from fixed ports and flags, with the host looked up in
 * OutsideAddresses on each call.
 */
#include "model/cloud_gateway.h"

#include "core/outside_addresses.h"

CloudGateway CloudGateway::newPlatform()
{
    return {OutsideAddresses::current().mqttGatewayHost, true, 1883};
}

CloudGateway CloudGateway::oldPlatform()
{
    return {OutsideAddresses::current().mqttLegacyGatewayHost, false, 1885};
}

QList<CloudGateway> CloudGateway::all()
{
    return {newPlatform(), oldPlatform()};
}
