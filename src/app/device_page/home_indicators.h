#pragma once

#include "app/device_page/home_icons.h"
#include "state/web_socket_state.h"

#include <QColor>
#include <QString>

#include <optional>

// The pure tables behind the device app bar's indicators.

// Phase of the device's push connection, as the connection manager reports it.
using ConnectionPhase = WebSocketPhase;

// The link the device is reached by (the connection manager's link in use; it reads
// disconnected while a connection is still being made).
using LinkInUse = WebsocketConnectStatus;

// Signal level 0 (low) to 2 (high) of the device's `signalQuality` attribute text;
// nothing when the text is not a whole number (empty included).
std::optional<int> signalLevelOf(const QString& signalQuality);

// The display entry of a push connection phase.
struct ConnectionStatus {
    HomeIcon icon = HomeIcon::linkOff;
    QColor color;
    QString label;

    static ConnectionStatus fromPhase(ConnectionPhase phase);
    bool operator==(const ConnectionStatus&) const = default;
};

QString linkLabel(LinkInUse link);
// The connection button's tooltip: the phase's label and the link in parentheses.
QString connectionTooltip(ConnectionPhase phase, LinkInUse link);
// The status dialog's line, with the language's own parentheses.
QString connectionDialogText(ConnectionPhase phase, LinkInUse link);

// What the app bar knows of the device's two cloud uplinks.
struct CloudFields {
    std::optional<bool> cloud1;
    std::optional<bool> cloud2;
    bool loading = false; // a read is running
    bool lastError = false; // the latest read failed

    bool operator==(const CloudFields&) const = default;
};

struct CloudIndicator {
    HomeIcon icon = HomeIcon::cloud;
    QColor color;
    QString tooltip;

    bool operator==(const CloudIndicator&) const = default;
};

// The cloud button's look for the link in use and the last reads.
CloudIndicator cloudIndicator(LinkInUse link, const CloudFields& fields);
