/*
 * Holds the process-wide addresses behind a mutex and builds them from the defaults plus
 * environment overrides. The environment is read on the first current() call, unless setCurrent()
 * has stored a value before; after that only setCurrent() changes the result, and callers get
 * copies.
 */
#include "core/outside_addresses.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

void overrideText(QString& field, const char* name)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    if (!value.isEmpty()) {
        field = value;
    }
}

void overridePort(quint16& field, const char* name)
{
    bool ok = false;
    // Text that is not a number, 0 and values above 65535 leave the field as it was; the check
    // comes before the cast, which would turn 65536 into 0.
    const uint value = qEnvironmentVariable(name).trimmed().toUInt(&ok);
    if (ok && value > 0 && value <= 65535) {
        field = static_cast<quint16>(value);
    }
}

struct Current {
    QMutex mutex;
    std::optional<OutsideAddresses> addresses;
};

Current& current()
{
    static Current c;
    return c;
}

} // namespace

OutsideAddresses OutsideAddresses::fromEnvironment()
{
    OutsideAddresses a;
    overrideText(a.deviceGatewayHost, "WY_DEVICE_GATEWAY_HOST");
    overridePort(a.deviceGatewayPort, "WY_DEVICE_GATEWAY_PORT");
    overrideText(a.dnsSdGroup, "WY_DNSSD_GROUP");
    overridePort(a.dnsSdPort, "WY_DNSSD_PORT");
    overrideText(a.platformBaseUrl, "WY_PLATFORM_BASE_URL");
    while (a.platformBaseUrl.endsWith(QLatin1Char('/'))) {
        a.platformBaseUrl.chop(1);
    }
    overrideText(a.updateHost, "WY_UPDATE_HOST");
    overrideText(a.mqttGatewayHost, "WY_MQTT_GATEWAY_HOST");
    overrideText(a.mqttLegacyGatewayHost, "WY_MQTT_LEGACY_GATEWAY_HOST");
    return a;
}

OutsideAddresses OutsideAddresses::current()
{
    // The leading :: picks the file's own function; plain current() would name this static member.
    Current& c = ::current();
    QMutexLocker lock(&c.mutex);
    if (!c.addresses) {
        c.addresses = fromEnvironment();
    }
    return *c.addresses;
}

void OutsideAddresses::setCurrent(const OutsideAddresses& addresses)
{
    Current& c = ::current();
    QMutexLocker lock(&c.mutex);
    c.addresses = addresses;
}
