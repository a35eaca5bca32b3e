#pragma once

#include "model/cloud_connection_config.h"

#include <QString>

#include <cstdint>
#include <optional>

// The cloud uplink slot editor's rules without widgets.
namespace cloudslot {

// An integer as the port and keep-alive fields read it: blanks around, an optional
// sign, then decimal digits or "0x" and hexadecimal digits; none for anything else
// (the empty text included, or a number beyond 64 bits).
std::optional<std::int64_t> parseInteger(const QString& text);
// The port of a typed text, 1883 when it is no integer (no range check).
std::int64_t portOf(const QString& text);
// The keep-alive of a typed text, 60 s when it is no integer (no range check).
CloudConnectionDuration keepAliveOf(const QString& text);

// The platform list's items, in order, and the one a slot shows chosen (none for a
// platform text other than the two).
inline constexpr const char* kPlatforms[] = {CloudConnectionConfig::kStdMqtt, CloudConnectionConfig::kTarvelin};
std::optional<int> platformIndex(const CloudConnectionConfig& slot);

// Choosing an item of the platform list (also the one already chosen): "StdMqtt" sets
// the platform alone; "Tarvelin" also points the slot at the new platform's gateway
// (port 1883) with the client id "tarvelin_" + `nowMs`, no user name or password and
// TLS off, keeping every other field.
CloudConnectionConfig choosePlatform(CloudConnectionConfig slot, const QString& platform, std::int64_t nowMs);
// Choosing a gateway sets the host and port to it.
CloudConnectionConfig chooseGateway(CloudConnectionConfig slot, const CloudGateway& gateway);
// "Old Platform" shows chosen exactly when the host is the old platform's gateway.
bool oldPlatformChosen(const CloudConnectionConfig& slot);

// Advanced mode on "Tarvelin" offers only the gateway choice; any other platform text,
// and basic mode, the connection fields.
bool showsGatewayChoice(const CloudConnectionConfig& slot, bool advancedMode);

// The open state of the expansion cards for the run (one map for every card: a card's
// key is its title and icon name joined by "_"); closed unless stored open.
bool expansionOpen(const QString& key);
void setExpansionOpen(const QString& key, bool open);

} // namespace cloudslot
