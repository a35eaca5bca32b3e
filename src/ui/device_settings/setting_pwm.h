#pragma once

#include "app/device_page/device_home_config.h"
#include "ui/device_settings/logic/fill_light_rules.h"
#include "ui/device_settings/settings_widgets.h"

#include <functional>

class FillLightSettingsController;
class KitSwitch;
class QComboBox;
class QLabel;
class QSpinBox;
class TdInputSlider;

// The "Fill Light" panel: the duty cycle of one light or of all lights, and in advanced
// mode the adaptive fill-light settings. It reads the lights' duty cycles when it opens
// and writes the chosen one with "setInfraRedPWM", then the adaptive keys that changed.
class SettingPwm : public SettingsPanel {
    Q_OBJECT
public:
    SettingPwm(DeviceScope scope, std::function<void()> onSaved, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;
    // The lights' duty cycles as the device reports them (started by the constructor).
    QCoro::Task<> loadPwmValues();

    const FillLightDraft& draft() const { return m_draft; }
    void edit(const std::function<void(FillLightDraft&)>& change);

    QComboBox* lightChoice() const { return m_light; }
    TdInputSlider* brightness() const { return m_brightness; }

private:
    void render();
    void retranslate();
    bool advancedMode() const;

    DeviceScope m_scope;
    std::function<void()> m_onSaved;
    FillLightSettingsController* m_controller;
    FillLightDraft m_draft;
    QLabel* m_lightLabel;
    QComboBox* m_light;
    TdInputSlider* m_brightness;
    QWidget* m_adaptive;
    QLabel* m_labels[5] {};
    KitSwitch* m_switches[3] {};
    QSpinBox* m_min;
    QSpinBox* m_max;
};

// Opens the panel in a centred popup titled "Light"; `onSaved` runs after a successful
// save, once the popup has closed. Returns the popup (none without an anchor).
PopupWrap* openSettingPwm(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved = {});
