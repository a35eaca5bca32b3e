#pragma once

#include "model/net_config.h"
#include "model/set_net_config_params.h"

#include <QString>

#include <optional>

// The Ethernet panel's form without widgets.
struct NetworkDraft {
    NetConfigMode mode = NetConfigMode::staticMode;
    QString address;
    QString netmask;
    QString gateway;
    QString dns1;
    QString dns2;

    // The mode and addresses of a configuration read from the device (absent: empty).
    static NetworkDraft from(const NetConfig& config);
    NetworkDraft trimmed() const;

    bool operator==(const NetworkDraft&) const = default;
};

// Four decimal numbers 0..255 without leading zeros, joined by dots ("192.168.1.010"
// is not one; "0.0.0.0" and "255.255.255.255" are).
bool isIpv4Address(const QString& text);

// The rows of the form, by their place.
enum class NetworkField { address, netmask, gateway, dns1, dns2 };
struct NetworkProblem {
    enum class Kind { empty, invalid } kind = Kind::empty;
    NetworkField field = NetworkField::address;

    bool operator==(const NetworkProblem&) const = default;
};
// A static form's first problem: an empty address, mask or gateway first, then the
// first of address, mask, gateway and the non-empty DNS servers that is no IPv4 address.
// A DHCP form has none.
std::optional<NetworkProblem> networkProblem(const NetworkDraft& draft);

// The "setNetConfig" params: the interface read from the device ("eth0" when none was
// read), the mode, in static mode the three addresses and the non-empty DNS servers.
SetNetConfigParams networkParams(const NetworkDraft& draft, const std::optional<NetConfig>& loaded);
