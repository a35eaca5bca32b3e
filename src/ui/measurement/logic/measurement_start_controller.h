#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/measurement/logic/start_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

// The manual measurement panel's device calls without widgets: the start, the stop of
// every camera in turn and the write of one motor setting. They belong to the device
// page: each runs in its call scope and goes on when the panel (and this controller)
// has gone, touching only what it copied; the outcome is told through the `report` of
// the call, which the panel points at itself or, once it has closed, at the page.
class MeasurementStartController : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const QString& text)>;

    explicit MeasurementStartController(DeviceScope scope, QObject* parent = nullptr);

    bool busy() const { return m_busy; }

    // Sends the start; nothing while a start runs.
    QCoro::Task<> start(StartRequest request, Report report);
    // Stops every camera of `model` in turn and says how it went.
    QCoro::Task<> stop(QString model, Report report);
    // Writes one motor setting; once the device took it, the attribute holder has it.
    QCoro::Task<> saveStepper(QString key, int value);

private:
    QCoro::Task<> startInScope(StartRequest request, Report report);
    QCoro::Task<> stopInScope(QString model, Report report);
    QCoro::Task<> saveStepperInScope(QString key, int value);

    DeviceScope m_scope;
    bool m_busy = false;
};

// Stops every camera of the model in turn; each stopped camera's picture is asked for a
// moment later while the device page is open. True when all stopped.
QCoro::Task<bool> stopMeasurementInTurn(DeviceScope scope, QString model);
