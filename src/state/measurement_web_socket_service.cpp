/*
 * Passes device messages from the connection to the chart, and stores environment records on the
 * way. The constructor subscribes to the message stream, onMessage sorts each message by type, and
 * dispose, also run by the destructor, ends the subscription. Messages of other types are ignored.
 */
#include "state/measurement_web_socket_service.h"

#include "core/log.h"
#include "state/measurement_chart_bloc.h"
#include "state/web_socket_bloc.h"
#include "storage/envstatus_repository.h"

#include <nlohmann/json.hpp>

MeasurementWebSocketService::MeasurementWebSocketService(
    MeasurementChartBloc& chart, WebSocketBloc& connection, EnvstatusRepository environment)
    : m_connection(&connection)
    , m_chart(&chart)
    , m_environment(environment)
{
    if (connection.messages().isClosed()) {
        errorLog(QStringLiteral("无法监听websocket事件: the connection manager has closed"));
        return;
    }
    // With the connection as context object, Qt drops this link when the connection is destroyed.
    // The lambda captures `this`, so dispose must cut the link before the service goes away.
    m_listener = QObject::connect(&connection.messages(), &WebSocketMessageStream::message, &connection,
        [this](const WebSocketMessagePtr& message) { onMessage(message); });
}

MeasurementWebSocketService::~MeasurementWebSocketService()
{
    dispose();
}

void MeasurementWebSocketService::dispose()
{
    // Disconnecting an empty handle does nothing, so dispose may run twice, or after a constructor
    // that returned early.
    QObject::disconnect(m_listener);
    m_listener = {};
}

void MeasurementWebSocketService::onMessage(const WebSocketMessagePtr& message)
{
    if (auto displacement = messageAs<DisplacementMessage>(message)) {
        if (m_chart) {
            m_chart->displacementUpdateData(displacement->telemetry.json());
        }
    } else if (auto environment = messageAs<EnvironmentalMessage>(message)) {
        if (m_connection) {
            // Not awaited; the store logs its own failures.
            m_environment.insertRecord(m_connection->deviceId(), environment->telemetry.json());
        }
        if (m_chart) {
            m_chart->environmentalUpdateData(environment->telemetry.json());
        }
    }
}
