#pragma once

#include "device/web_socket_message.h"

#include <QMetaObject>
#include <QPointer>

class TargetBloc;
class WebSocketBloc;

// Hands the reference-point results of target initialisation from the connection
// manager's message stream to the target state holder; the other two initialisation
// events are only logged. Decides nothing. The device page disposes it when it closes.
class TargetWebSocketService {
public:
    TargetWebSocketService(TargetBloc& targets, WebSocketBloc& connection);
    ~TargetWebSocketService();

    TargetWebSocketService(const TargetWebSocketService&) = delete;
    TargetWebSocketService& operator=(const TargetWebSocketService&) = delete;

    // Stops listening.
    void dispose();

private:
    void onMessage(const WebSocketMessagePtr& message);

    QPointer<WebSocketBloc> m_connection;
    QPointer<TargetBloc> m_targets;
    QMetaObject::Connection m_listener;
};
