#pragma once

#include "ui/device_home/device_home_config.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class MeasurementChartBloc;
class MeasurementWebSocketService;
class TargetBloc;
class TargetWebSocketService;
class WebSocketBloc;
class WyDeviceBloc;

// The per-device stack of an open device page and the page's start and end: it reads
// the saved address, creates the attribute, target, connection and chart state holders
// and the two push routing services, shows cached targets and attributes, waits for the
// connection manager's first check and then asks the device for fresh ones; it checks
// the device clock; and on close it tears everything down in order and tells the
// measurement engine to stop its sync.
//
// Every step after a wait ends quietly when the session has been closed meanwhile.
class DeviceSession : public QObject {
    Q_OBJECT
public:
    DeviceSession(QString deviceId, DeviceHomeConfigPtr config, QObject* parent = nullptr);
    // Closes the session when still open, then deletes the stack.
    ~DeviceSession() override;

    const QString& deviceId() const { return m_deviceId; }
    const DeviceHomeConfigPtr& config() const { return m_config; }
    qint64 openedAtMs() const { return m_openedAtMs; }
    bool isInitialized() const { return m_initialized; }
    bool isClosed() const { return m_closed; }
    // Initialised, with the four state holders and the measurement push service.
    bool isReady() const;
    // The address and port the stack was created with (empty before).
    const QString& address() const { return m_address; }
    int port() const { return m_port; }

    WyDeviceBloc* attributes() const { return m_attributes.get(); }
    TargetBloc* targets() const { return m_targets.get(); }
    WebSocketBloc* connection() const { return m_connection.get(); }
    MeasurementChartBloc* chart() const { return m_chart.get(); }
    MeasurementWebSocketService* measurementService() const { return m_measurementService.get(); }
    TargetWebSocketService* targetService() const { return m_targetService.get(); }
    DeviceScope scope() const;

    // Builds the stack and loads targets and attributes; a failure is logged, announced
    // through initializationFailed and ends the start. Never throws.
    QCoro::Task<> initializeDevice();
    // Waits for the start, then asks the device for its clock until it is within the
    // tolerance (done for good) or three warnings were given; failed requests are
    // retried and not counted.
    QCoro::Task<> deviceTimeCheck();

    // Disposes the push services, closes the connection manager and the chart, target and
    // attribute holders, stops the engine's sync and starts closing the device's
    // environment and telemetry databases (not awaited). The target database stays open.
    void close();

signals:
    // The initialised flag was set: the page can show its content.
    void initialized();
    void initializationFailed(const QString& error);
    void clockDriftTooLarge();
    void closed();

private:
    void createStack(const QString& address, int port);
    void markInitialized();

    QString m_deviceId;
    DeviceHomeConfigPtr m_config;
    qint64 m_openedAtMs;
    bool m_initialized = false;
    bool m_closed = false;
    QString m_address;
    int m_port = 0;

    std::unique_ptr<WyDeviceBloc> m_attributes;
    std::unique_ptr<TargetBloc> m_targets;
    std::unique_ptr<WebSocketBloc> m_connection;
    std::unique_ptr<MeasurementChartBloc> m_chart;
    std::unique_ptr<MeasurementWebSocketService> m_measurementService;
    std::unique_ptr<TargetWebSocketService> m_targetService;
};
