#pragma once

#include "app/device_page/device_views.h"
#include "core/async/call_scope.h"
#include "ui/targets/cruise_common.h"
#include "ui/targets/logic/motor_target_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class CruisePointSelectorController;
class QComboBox;
class QPushButton;

// A small panel of the motorised models: a cruise path and a cruise point to choose, a
// refresh that finds the stored point nearest to the motors' present angles, and a move
// to the chosen point. The parent owns the choice: it passes the current value in and
// gets every change through `onChange`, then passes the new value back with setValue.
class CruisePointSelector : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CruiseSelectionValue value {};
        std::function<void(CruiseSelectionValue)> onChange;
        SpeedText speedText; // the parent's speed field
        QList<int> motorIds; // the model's motors
        // After a move, with its success; the J3 targets tab asks for a picture 3 s later.
        std::function<void(bool)> onMoved;
    };
    // Takes the target and attribute holders of `scope` and loads the device's paths.
    CruisePointSelector(DeviceScope scope, Inputs inputs, QWidget* parent = nullptr);
    ~CruisePointSelector() override;

    // New inputs from the parent change only what is shown.
    void setInputs(Inputs inputs);
    void setValue(CruiseSelectionValue value);
    void setMotorIds(QList<int> motorIds);

    const QList<motortargets::KnownPoint>& points() const;
    bool loading() const;
    // The shown path and point (the value, cleared where the known points lack it).
    CruiseSelectionValue shown() const;
    QComboBox* pathBox() const { return m_pathBox; }
    QComboBox* pointBox() const { return m_pointBox; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* moveButton() const { return m_move; }

    // "Refresh": the device's paths and the motor angles, then the nearest stored point.
    QCoro::Task<> refresh();
    // "Move" after the confirmation (the dialog already answered yes).
    QCoro::Task<> executeMove();
    // "Move": the confirmation, then the move; returns the dialog.
    QWidget* move();

private:
    void render();
    void report(CruiseSelectionValue value);

    DeviceScope m_scope;
    Inputs m_inputs;
    CruisePointSelectorController* m_controller;
    bool m_rendering = false;
    QComboBox* m_pathBox = nullptr;
    QComboBox* m_pointBox = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_move = nullptr;
    // The selector's calls: they end with it.
    CallScope m_calls;
};

// The selector of the history image view: the history image's choice (`link`, which hears
// of every new one), the model's motors (none without a model) and, after a successful
// move, a picture of the selected camera at once.
QWidget* createHistoryCruisePointSelector(const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link);

// The move callback of the J3 targets tab: a picture of camera 0 after the delay,
// whatever the move's outcome.
std::function<void(bool)> pictureAfterCruiseMove(const DeviceScope& scope, CruiseTimings timings = {});
