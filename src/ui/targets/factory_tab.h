#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "device/web_socket_message.h"
#include "model/factory_calibration.h"
#include "ui/targets/logic/factory_tab_controller.h"

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class KitButton;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
struct WyDeviceState;

// The factory calibration tab of the target managers' advanced mode: the selected
// camera's calibration and its status, the switch into and out of calibration mode,
// the camera, calibration target model, distance and focal length, the start of a
// calibration, and the results the device reports while the tab is shown.
class FactoryTab : public QWidget {
    Q_OBJECT
public:
    // The waits of the start: the idle polls, the picture after a start and how long the
    // progress bar shows.
    using Waits = FactoryTabWaits;

    explicit FactoryTab(DeviceScope scope, QWidget* parent = nullptr);
    ~FactoryTab() override;

    void setWaits(const Waits& waits) { m_waits = waits; }
    // The reported results, oldest first, as the history lines read.
    QStringList historyLines() const;

    // Leaves calibration mode, or asks the device for its model and enters it.
    void toggleCalibrationMode();
    // Asks for confirmation, then runs the calibration start.
    void startCalibration();

private:
    struct HistoryEntry {
        std::int64_t time = 0;
        bool success = false;
    };

    void render(const WyDeviceState& state);
    void retranslate();
    void refillIfChanged();
    void rebuildCameras(int count);
    void onMessage(const WebSocketMessagePtr& message);
    void showProgress();
    void renderHistory();
    // Sends the start with the typed values.
    void finishStart();

    DeviceScope m_scope;
    Waits m_waits;
    std::optional<FactoryCalibration> m_remembered;
    bool m_refillPending = false;
    QList<HistoryEntry> m_history;
    bool m_historyOpen = false;

    KitButton* m_modeButton = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_time = nullptr;
    KitButton* m_historyToggle = nullptr;
    QLabel* m_historyLines = nullptr;
    QWidget* m_cameraRow = nullptr;
    QLabel* m_cameraLabel = nullptr;
    QHBoxLayout* m_cameraChoices = nullptr;
    QButtonGroup* m_cameraGroup = nullptr;
    int m_cameraCount = 0;
    QLabel* m_modelLabel = nullptr;
    QComboBox* m_model = nullptr;
    QLabel* m_distanceLabel = nullptr;
    QLineEdit* m_distance = nullptr;
    QLabel* m_focalLabel = nullptr;
    QLineEdit* m_focal = nullptr;
    KitButton* m_start = nullptr;
    QWidget* m_progress = nullptr;
    FactoryTabController m_controller;
    // The tab's calls: they end with it.
    CallScope m_calls;
};
