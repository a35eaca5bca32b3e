#pragma once

#include <QString>

// Every address the client reaches on its own. Each is a setting with the product
// default; tests, demos and benchmarks point them at loopback, either through
// setCurrent() or through the environment:
//
//   WY_DEVICE_GATEWAY_HOST, WY_DEVICE_GATEWAY_PORT  hotspot gateway of a device
//   WY_DNSSD_GROUP, WY_DNSSD_PORT                  DNS-SD query destination
//   WY_PLATFORM_BASE_URL                           cloud platform origin
//   WY_UPDATE_HOST                                 host serving /version.json
//   WY_MQTT_GATEWAY_HOST, WY_MQTT_LEGACY_GATEWAY_HOST
//                                                  the maker platform's MQTT gateways (new
//                                                  and old platform) that a device's cloud
//                                                  uplink is pointed at; the client writes
//                                                  them into the device's settings only
struct OutsideAddresses {
    QString deviceGatewayHost = QStringLiteral("192.168.6.1");
    quint16 deviceGatewayPort = 9999;
    QString dnsSdGroup = QStringLiteral("224.0.0.251");
    quint16 dnsSdPort = 5353;
    QString platformBaseUrl = QStringLiteral("https://iot.brenmor.com");
    QString updateHost = QStringLiteral("https://www.brenmor.com");
    QString mqttGatewayHost = QStringLiteral("mqtt.brenmor.com");
    QString mqttLegacyGatewayHost = QStringLiteral("mqtt-legacy.brenmor.com");

    bool operator==(const OutsideAddresses&) const = default;

    // The product defaults with the environment's overrides applied.
    static OutsideAddresses fromEnvironment();

    // The addresses in force: fromEnvironment() until setCurrent() is called.
    static OutsideAddresses current();
    static void setCurrent(const OutsideAddresses& addresses);
};
