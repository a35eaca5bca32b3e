/*
 * Converts the address mode to and from its wire text and names it for logs. Reading is an exact,
 * case-sensitive match, so "DHCP" gives nullopt, while both writers treat whatever is not dhcp as
 * static.
 */
#include "model/net_config_mode.h"

std::optional<NetConfigMode> netConfigModeFromWire(const QString& text)
{
    if (text == QLatin1String("dhcp")) {
        return NetConfigMode::dhcp;
    }
    if (text == QLatin1String("static")) {
        return NetConfigMode::staticMode;
    }
    return std::nullopt;
}

QString toWire(NetConfigMode mode)
{
    return mode == NetConfigMode::dhcp ? QStringLiteral("dhcp") : QStringLiteral("static");
}

QString toString(NetConfigMode mode)
{
    return mode == NetConfigMode::dhcp ? QStringLiteral("NetConfigMode.dhcp")
                                       : QStringLiteral("NetConfigMode.staticMode");
}
