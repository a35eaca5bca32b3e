#pragma once

#include "model/device.h"
#include "state/web_socket_state.h"

#include <QString>

#include <chrono>
#include <optional>
#include <utility>

// The rules of the device page that do not need a display.

// A message banner about the push connection.
struct ConnectionBanner {
    enum class Theme { success, error, warning };
    QString text;
    Theme theme = Theme::success;
    std::chrono::milliseconds duration {0};

    bool operator==(const ConnectionBanner&) const = default;
};

// Decides which connection states the page announces: a state whose phase or error
// text differs from the previous state's, once more than the quiet period has passed
// since the page opened; the connecting phase has no banner.
class ConnectionAnnouncer {
public:
    ConnectionAnnouncer(qint64 openedAtMs, WebSocketState current, std::chrono::milliseconds quietPeriod);

    // The banner for the manager's new state at `nowMs`, if any. Every state becomes
    // the previous one of the next, announced or not.
    std::optional<ConnectionBanner> onState(const WebSocketState& state, qint64 nowMs);

    static std::optional<ConnectionBanner> bannerOf(WebSocketPhase phase);

private:
    qint64 m_openedAtMs;
    WebSocketState m_previous;
    std::chrono::milliseconds m_quiet;
};

// The sub-pages of the device page by their keys; any other key opens an empty page.
enum class DeviceSubPage { targetManage, fusionManage, otaUpdate, viewImage, empty };
DeviceSubPage subPageForKey(const QString& key);
