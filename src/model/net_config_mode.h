#pragma once

#include <QString>

#include <optional>

// How the wired interface gets its address; wire texts "dhcp" and "static". There
// is no fallback member: any other text fails the read of a record that holds one.
enum class NetConfigMode { dhcp, staticMode };

std::optional<NetConfigMode> netConfigModeFromWire(const QString& text);
QString toWire(NetConfigMode mode);
QString toString(NetConfigMode mode); // "NetConfigMode.dhcp", "NetConfigMode.staticMode"
