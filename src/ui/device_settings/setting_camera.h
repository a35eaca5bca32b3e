#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/settings_widgets.h"

#include <QList>

#include <functional>

class CameraSettingsController;
class KitChoiceTag;
class KitSwitch;
class QLabel;
class QSpinBox;

// The settings of one camera: its exposure time and gain, read from the device when the
// panel opens ("getAttribute" of "isp") and written with "ispCtl".
class SettingCamera : public SettingsPanel {
    Q_OBJECT
public:
    SettingCamera(DeviceScope scope, int cameraId, std::function<void()> onSaved, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    QCoro::Task<> loadIsp();

    int exposure() const;
    int gain() const { return m_gain; }
    QSpinBox* exposureInput() const { return m_exposure; }
    const QList<KitChoiceTag*>& gainTags() const { return m_gainTags; }

private:
    void render();
    void retranslate();

    DeviceScope m_scope;
    int m_cameraId;
    std::function<void()> m_onSaved;
    CameraSettingsController* m_controller;
    int m_gain;
    QLabel* m_exposureLabel;
    QSpinBox* m_exposure;
    QLabel* m_gainLabel;
    QList<KitChoiceTag*> m_gainTags;
};

// Which marks the device draws into its pictures: camera id, ROIs and time stamp.
class SettingWatermark : public SettingsPanel {
    Q_OBJECT
public:
    SettingWatermark(DeviceScope scope, std::function<void()> onSaved, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    KitSwitch* toggle(int index) const { return m_switches[index]; }

private:
    void retranslate();

    DeviceScope m_scope;
    std::function<void()> m_onSaved;
    CameraSettingsController* m_controller;
    QLabel* m_labels[3] {};
    KitSwitch* m_switches[3] {};
};

// Open the panels in centred popups ("Vision Sensor Settings", "Watermark Settings");
// `onSaved` runs after a successful save. Each returns its popup (none without an anchor).
PopupWrap* openCameraPanel(QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved);
PopupWrap* openWatermarkPanel(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved);
