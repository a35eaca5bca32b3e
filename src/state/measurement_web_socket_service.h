#pragma once

#include "device/web_socket_message.h"
#include "storage/envstatus_repository.h"

#include <QMetaObject>
#include <QPointer>

class MeasurementChartBloc;
class WebSocketBloc;

// Hands live displacement and environment push messages from the connection manager's
// message stream to the chart state holder; each environment record is also stored in
// the device's environment store (not awaited, so a failed write never holds the chart
// back). Decides nothing. The device page disposes it when it closes.
class MeasurementWebSocketService {
public:
    // `environment`: the environment store the records are written to.
    MeasurementWebSocketService(
        MeasurementChartBloc& chart, WebSocketBloc& connection, EnvstatusRepository environment);
    ~MeasurementWebSocketService();

    MeasurementWebSocketService(const MeasurementWebSocketService&) = delete;
    MeasurementWebSocketService& operator=(const MeasurementWebSocketService&) = delete;

    // Stops listening.
    void dispose();

private:
    void onMessage(const WebSocketMessagePtr& message);

    QPointer<WebSocketBloc> m_connection;
    QPointer<MeasurementChartBloc> m_chart;
    EnvstatusRepository m_environment;
    QMetaObject::Connection m_listener;
};
