/*
 * Listens to the connection manager's message stream and turns a reference-point result into a
 * targetInitializeSucceeded event on the target holder. Calculation errors and calibration
 * requests go to the log, and other message types are passed over. The listener lasts from
 * construction to dispose(), which the destructor also calls.
 */
#include "state/target_web_socket_service.h"

#include "core/log.h"
#include "state/target_bloc.h"
#include "state/web_socket_bloc.h"

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString textOrNull(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("null"));
}

} // namespace

TargetWebSocketService::TargetWebSocketService(TargetBloc& targets, WebSocketBloc& connection)
    : m_connection(&connection)
    , m_targets(&targets)
{
    // A closed stream will deliver nothing more, so no listener is made; dispose() copes with the
    // empty connection handle.
    if (connection.messages().isClosed()) {
        errorLog(QStringLiteral("无法监听websocket事件: the connection manager has closed"));
        return;
    }
    // This class is no QObject, so the connection manager serves as the context object. The lambda
    // holds a bare `this`, which is why the listener must be cut before this object goes.
    m_listener = QObject::connect(&connection.messages(), &WebSocketMessageStream::message, &connection,
        [this](const WebSocketMessagePtr& message) { onMessage(message); });
}

TargetWebSocketService::~TargetWebSocketService()
{
    dispose();
}

// Can be called again: disconnecting an empty handle does nothing.
void TargetWebSocketService::dispose()
{
    QObject::disconnect(m_listener);
    m_listener = {};
}

void TargetWebSocketService::onMessage(const WebSocketMessagePtr& message)
{
    if (auto result = messageAs<TargetCalcRefPointResultMessage>(message)) {
        debugLog(QStringLiteral("TargetEventWebSocketService: _handleTargetCalcRefPointResult: [")
            + result->successfulTargets.join(QStringLiteral(", ")) + QLatin1Char(']'));
        // The target holder is not owned here and may be destroyed first; the pointer is then null
        // and the result is just logged.
        if (m_targets) {
            m_targets->targetInitializeSucceeded(result->successfulTargets);
        }
    } else if (auto error = messageAs<RefPointCalcErrorMessage>(message)) {
        const QString text = QStringLiteral("msg=") + textOrNull(error->message) + QStringLiteral(", ts=")
            + QString::number(error->ts);
        debugLog(QStringLiteral("TargetEventWebSocketService: _handleRefPointCalcErrorMessage: ") + text);
        debugLog(QStringLiteral("RefPointCalcError: ") + text);
    } else if (auto required = messageAs<CalibrationRequiredMessage>(message)) {
        debugLog(QStringLiteral("TargetEventWebSocketService: _handleCalibrationRequiredMessage: camera0=")
            + flag(required->camera0) + QStringLiteral(", camera1=") + flag(required->camera1));
        debugLog(QStringLiteral("CalibrationRequired: msg=") + textOrNull(required->message)
            + QStringLiteral(", camera0=") + flag(required->camera0) + QStringLiteral(", camera1=")
            + flag(required->camera1) + QStringLiteral(", ts=") + QString::number(required->ts));
    }
}
