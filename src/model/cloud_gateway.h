#pragma once

#include <QList>
#include <QString>

// One of the maker platform's MQTT gateways that a device's cloud uplink can be pointed
// at. The host names are settings (OutsideAddresses: the new platform's gateway is also
// the default host of an uplink slot).
struct CloudGateway {
    QString host;
    bool isNewPlatform = true;
    int port = 1883;

    bool operator==(const CloudGateway&) const = default;

    static CloudGateway newPlatform(); // port 1883
    static CloudGateway oldPlatform(); // port 1885
    // Both, new platform first.
    static QList<CloudGateway> all();
};
