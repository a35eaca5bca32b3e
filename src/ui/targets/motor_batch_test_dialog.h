#pragma once

#include "model/target.h"
#include "model/target_manager_family.h"
#include "ui/targets/cruise_common.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class KitButton;
class MotorBatchTestController;
class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The batch test dialog of the motorised pages. J3: the targets of one cruise path and
// point, tested with "wyTest" on camera 0, optionally after a move of the motors to the
// point. J4: every target; the ticked ids go to the page's test action.
class MotorBatchDebugDialog : public QDialog {
    Q_OBJECT
public:
    struct Config {
        TargetManagerFamily family = TargetManagerFamily::motorisedSingleCamera;
        QList<Target> targets; // the targets when the dialog opened
        // J3: the model's motors and the page's filters as the dialog's first filters.
        QList<int> motorIds;
        CruiseSelectionValue filters {};
        // J4: the page's test action (`debugTargets`), given the ids in ticking order.
        std::function<void(QStringList)> testAction;
        CruiseTimings timings {};
    };
    enum class Answer { cancel, debugDirectly, debugAfterMoving };

    static MotorBatchDebugDialog* open(QWidget* page, const DeviceScope& scope, Config config);

    // The listed targets (J3: by the dialog's filters; J4: all).
    QList<Target> filteredTargets() const;
    const QStringList& selection() const { return m_selection; }
    bool allTicked() const { return m_all; }
    CruiseSelectionValue filters() const { return m_filters; }
    bool isOpen() const { return isVisible(); }
    KitButton* testButton() const { return m_test; }
    QComboBox* pathBox() const { return m_pathBox; }
    QComboBox* pointBox() const { return m_pointBox; }
    QCheckBox* allBox() const { return m_allBox; }

    void choosePath(std::optional<std::int64_t> path);
    void choosePoint(std::optional<std::int64_t> point);
    void setRow(const QString& targetId, bool on);
    void setAll(bool on);
    // "Test": J3 asks the question (`ask` answers it; empty: the dialog); J4 hands the
    // selection to the test action and closes.
    void test();
    // J3: what follows the question's answer.
    QCoro::Task<> answer(Answer answer);
    void dismiss();

    // Replaces the question with a fixed answer (tests).
    std::function<void(std::function<void(Answer)>)> ask;

private:
    MotorBatchDebugDialog(QWidget* page, DeviceScope scope, Config config);
    void render();
    void renderRows();

    QPointer<QWidget> m_page;
    DeviceScope m_scope;
    Config m_config;
    CruiseSelectionValue m_filters;
    QStringList m_selection;
    bool m_all = false;
    QComboBox* m_pathBox = nullptr;
    QComboBox* m_pointBox = nullptr;
    QCheckBox* m_allBox = nullptr;
    QLabel* m_count = nullptr;
    QVBoxLayout* m_rows = nullptr;
    KitButton* m_test = nullptr;
    MotorBatchTestController* m_controller = nullptr;
};

// The page method "showBatchDebugDialog" of the J3 page.
MotorBatchDebugDialog* showJ3BatchDebugDialog(QWidget* page, const DeviceScope& scope, QList<Target> targets,
    QList<int> motorIds, CruiseSelectionValue filters, CruiseTimings timings = {});
// The page method "showBatchDebugDialog" of the J4 page.
MotorBatchDebugDialog* showJ4BatchDebugDialog(
    QWidget* page, const DeviceScope& scope, QList<Target> targets, std::function<void(QStringList)> testAction);
