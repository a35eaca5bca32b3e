#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/measurement/logic/measurement_start_controller.h"
#include "ui/measurement/logic/start_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class CappedNumberInput;
class KitButton;
class QLabel;
class QRadioButton;
class QSpinBox;

// The manual measurement panel: the motor settings of a motorised model (each change is
// written to the device at once), the mode and its timing, and "Start measurement" while
// the device is idle or "Stop" otherwise. It follows the device page's attribute holder.
class MeasurementStartPanel : public QWidget {
    Q_OBJECT
public:
    explicit MeasurementStartPanel(DeviceScope scope, QWidget* parent = nullptr);

    // Sends the start (after the shown input validated); nothing while a start runs.
    QCoro::Task<> start();
    // Stops every camera in turn and says how it went.
    QCoro::Task<> stop();
    bool busy() const { return m_controller->busy(); }
    const QString& mode() const { return m_mode; }
    void chooseMode(const QString& mode);

    // For tests and automation.
    KitButton* actionButton() const { return m_action; }
    QRadioButton* syncChoice() const { return m_sync; }
    QRadioButton* pollingChoice() const { return m_polling; }
    CappedNumberInput* durationInput() const { return m_duration; }
    CappedNumberInput* intervalInput() const { return m_interval; }
    QLabel* inputError() const { return m_error; }
    QSpinBox* stepper(int index) const { return m_steppers[index]; }
    QWidget* stepperRows() const { return m_stepperRows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a step's outcome shows: on the panel, or on the page once the popup closed.
    MeasurementStartController::Report reportOnPanelOrPage();
    void render();
    void retranslate();
    // Shows the shown input's message; true when it is valid.
    bool validateShownInput();
    void onStepper(int index, int value);
    void toast(const QString& text);

    DeviceScope m_scope;
    MeasurementStartController* m_controller;
    QString m_mode = QStringLiteral("Sync");
    bool m_interacted = false;
    // The meaning of the last click that acted (true: start), and whether the press now
    // under way is the second of a double-click.
    std::optional<bool> m_lastClickStarted;
    bool m_doubleClickPress = false;
    MotorSteppers m_stepperValues;
    QWidget* m_stepperRows;
    QSpinBox* m_steppers[3] {};
    QLabel* m_stepperLabels[3] {};
    QLabel* m_modeLabel;
    QWidget* m_modeChoices;
    QRadioButton* m_sync;
    QRadioButton* m_polling;
    QWidget* m_cruiseRow;
    QLabel* m_cruiseLabel;
    QLabel* m_cruiseValue;
    QWidget* m_inputRow;
    QLabel* m_inputLabel;
    CappedNumberInput* m_duration;
    CappedNumberInput* m_interval;
    QLabel* m_suffix;
    QLabel* m_error;
    KitButton* m_action;
};

// Opens the panel in a centred popup titled "Measurement", 450 wide; returns at once
// with the popup (none without an anchor).
QWidget* openMeasurementStartPanel(QWidget* anchor, const DeviceScope& scope);

// The stop confirmation: on Confirm stops every camera in turn, says how it went and
// closes. `testing` words it for a device in testing mode. Returns the dialog.
QWidget* openStopMeasuringDialog(QWidget* anchor, const DeviceScope& scope, bool testing);
