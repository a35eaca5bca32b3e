#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The phase of the open device's push connection.
enum class WebSocketPhase { connecting, connected, disconnected, error };

// The link the device is reached by.
enum class WebsocketConnectStatus { disconnected, device, platform };

// The connection manager's published state: its phase, and the error text of the
// error phase.
struct WebSocketState {
    WebSocketPhase phase = WebSocketPhase::disconnected;
    std::optional<QString> error {};

    bool operator==(const WebSocketState&) const = default;
};

Q_DECLARE_METATYPE(WebSocketState)
