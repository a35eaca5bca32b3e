/*
 * Carries the Ethernet form from the configuration read to the parameters sent. A draft is filled
 * from the device, trimmed, checked by networkProblem and then turned into parameters. The last
 * step checks nothing itself, so the check has to come first, and on the trimmed draft: a field of
 * blanks alone is otherwise reported as invalid instead of empty.
 */
#include "ui/device_settings/logic/network_rules.h"

#include <QRegularExpression>

NetworkDraft NetworkDraft::from(const NetConfig& c)
{
    NetworkDraft d;
    d.mode = c.mode;
    d.address = c.address.value_or(QString());
    d.netmask = c.netmask.value_or(QString());
    d.gateway = c.gateway.value_or(QString());
    d.dns1 = c.dns1.value_or(QString());
    d.dns2 = c.dns2.value_or(QString());
    return d;
}

NetworkDraft NetworkDraft::trimmed() const
{
    NetworkDraft d = *this;
    d.address = address.trimmed();
    d.netmask = netmask.trimmed();
    d.gateway = gateway.trimmed();
    d.dns1 = dns1.trimmed();
    d.dns2 = dns2.trimmed();
    return d;
}

bool isIpv4Address(const QString& text)
{
    // The alternatives cover 250 to 255, 200 to 249, 100 to 199 and 0 to 99 in turn, so "256"
    // matches none. The pattern is built once and reused.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^((25[0-5]|2[0-4]\d|1\d{2}|[1-9]?\d)\.){3}(25[0-5]|2[0-4]\d|1\d{2}|[1-9]?\d)$)"));
    return pattern.match(text).hasMatch();
}

std::optional<NetworkProblem> networkProblem(const NetworkDraft& d)
{
    if (d.mode != NetConfigMode::staticMode) {
        return std::nullopt;
    }
    const std::pair<NetworkField, const QString*> required[] = {
        {NetworkField::address, &d.address}, {NetworkField::netmask, &d.netmask}, {NetworkField::gateway, &d.gateway}};
    for (const auto& [field, value] : required) {
        if (value->isEmpty()) {
            return NetworkProblem {NetworkProblem::Kind::empty, field};
        }
    }
    // This second pass starts only when the required fields are all filled. With the address "abc"
    // and no gateway, the empty gateway is reported, not the bad address.
    const std::pair<NetworkField, const QString*> all[]
        = {{NetworkField::address, &d.address}, {NetworkField::netmask, &d.netmask},
            {NetworkField::gateway, &d.gateway}, {NetworkField::dns1, &d.dns1}, {NetworkField::dns2, &d.dns2}};
    for (const auto& [field, value] : all) {
        if (!value->isEmpty() && !isIpv4Address(*value)) {
            return NetworkProblem {NetworkProblem::Kind::invalid, field};
        }
    }
    return std::nullopt;
}

SetNetConfigParams networkParams(const NetworkDraft& d, const std::optional<NetConfig>& loaded)
{
    SetNetConfigParams p;
    p.interfaceName = loaded ? loaded->interfaceName : QStringLiteral("eth0");
    p.mode = d.mode;
    // In DHCP mode any addresses still in the draft are left out of the request.
    if (d.mode == NetConfigMode::staticMode) {
        p.address = d.address;
        p.netmask = d.netmask;
        p.gateway = d.gateway;
        // An empty server stays unset instead of being sent as an empty text.
        if (!d.dns1.isEmpty()) {
            p.dns1 = d.dns1;
        }
        if (!d.dns2.isEmpty()) {
            p.dns2 = d.dns2;
        }
    }
    p.applyImmediately = true;
    return p;
}
