#pragma once

#include "model/response_data.h"
#include "model/target.h"
#include "model/target_manager_family.h"
#include "model/wy_calculate_ref_targets_720_view.h"
#include "ui/targets/cruise_common.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>

class KitButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The inputs of the 720-view initialisation, held by the motorised page for as long as
// it is open (values typed in one opening are there at the next); the busy flag keeps a
// second start from running while one runs.
struct Init720Inputs {
    QString direction = QStringLiteral("Left"); // a wire value
    QString gainX = QStringLiteral("0");
    QString gainY = QStringLiteral("0");
    QString exposureThreshold = QStringLiteral("225"); // J4 only
    std::optional<std::int64_t> path {};
    std::optional<std::int64_t> point {};
    bool initialising = false;
};

// The eight rotation directions in their order: wire value first.
QList<QString> init720Directions();

// The modal dialog that sets up one 720-view reference-target calculation of the
// targets of one cruise point and starts it with "wyCalculateRefTargets720View". The
// start's toasts go on the page; "Cancel" or the close button during a start let it run
// on.
class Init720Dialog : public QDialog {
    Q_OBJECT
public:
    struct Config {
        TargetManagerFamily family = TargetManagerFamily::motorisedSingleCamera;
        std::shared_ptr<Init720Inputs> inputs; // the page's
        QList<Target> targets; // the targets when the dialog opened
        CruiseTimings timings {};
    };

    // The request for the targets the start step's checks selected, in their order.
    static WyCalculateRefTargets720View buildRequest(const QList<Target>& selected, const Init720Inputs& inputs,
        std::int64_t cameraId, std::int64_t gainX, std::int64_t gainY);

    bool isOpen() const { return isVisible(); }
    QComboBox* pathBox() const { return m_pathBox; }
    QComboBox* pointBox() const { return m_pointBox; }
    QComboBox* directionBox() const { return m_directionBox; }
    QLineEdit* gainXInput() const { return m_gainX; }
    QLineEdit* gainYInput() const { return m_gainY; }
    QLineEdit* thresholdInput() const { return m_threshold; } // J4 only
    KitButton* startButton() const { return m_start; }
    void dismiss();
    // "Start initialization": does nothing while a start runs.
    QCoro::Task<> start();

    // Opens the dialog window-modally over `page`; the page state in `config.inputs`.
    static Init720Dialog* open(QWidget* page, const DeviceScope& scope, Config config);

private:
    // The body of start(), run in the device page's call scope: the start runs on when
    // the dialog closes and reports on the page.
    QCoro::Task<> startInScope();
    Init720Dialog(QWidget* page, DeviceScope scope, Config config);
    void renderCruise();
    void renderBusy();

    QPointer<QWidget> m_page;
    DeviceScope m_scope;
    Config m_config;
    QComboBox* m_pathBox = nullptr;
    QComboBox* m_pointBox = nullptr;
    QComboBox* m_directionBox = nullptr;
    QLineEdit* m_gainX = nullptr;
    QLineEdit* m_gainY = nullptr;
    QLineEdit* m_threshold = nullptr;
    KitButton* m_start = nullptr;
};

// The page method "showInitializeDialog": J3 first copies the targets tab's path and
// point filters (`filters`) into the inputs; J4 keeps the last choice (pass none).
Init720Dialog* showInitializeDialog(QWidget* page, const DeviceScope& scope, TargetManagerFamily family,
    std::shared_ptr<Init720Inputs> inputs, QList<Target> targets, std::optional<CruiseSelectionValue> filters,
    CruiseTimings timings = {});
