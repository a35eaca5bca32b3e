#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/light_item.h"

#include <QList>
#include <QWidget>

class HistoryImage;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

// The device page's image sub-page: the pictures of the selected camera with their
// history, the choice of the camera (with each camera's settings), and a slider and
// "Send" per infrared fill light; a picture is requested 1,500 ms after a light was set.
class ViewImage : public QWidget {
    Q_OBJECT
public:
    explicit ViewImage(DeviceScope scope, QWidget* parent = nullptr);

    const QList<LightItem>& lights() const { return m_lights; }
    HistoryImage* historyImage() const { return m_history; }

    // For tests and automation.
    QList<QRadioButton*> cameraChoices() const { return m_cameras; }
    QList<QToolButton*> cameraSettingsButtons() const { return m_cameraSettings; }
    QList<QSlider*> lightSliders() const { return m_sliders; }
    QList<QPushButton*> sendButtons() const { return m_sends; }

private:
    QCoro::Task<> loadLights();
    QCoro::Task<> sendLight(int index);
    void renderCameras();
    void renderLights();
    QWidget* optionRow(QWidget* label, QWidget* controls);

    DeviceScope m_scope;
    HistoryImage* m_history;
    QVBoxLayout* m_options;
    QWidget* m_cameraControls;
    QVBoxLayout* m_cameraColumn;
    QWidget* m_lightRows;
    QVBoxLayout* m_lightColumn;
    QList<LightItem> m_lights;
    QList<QRadioButton*> m_cameras;
    QList<QToolButton*> m_cameraSettings;
    QList<QSlider*> m_sliders;
    QList<QPushButton*> m_sends;
    int m_cameraCount = -1;
    // The view's calls: they end with it.
    CallScope m_calls;
};
