#pragma once

#include "app/device_page/device_home_config.h"
#include "model/wy_device_attribute.h"
#include "ui/device_settings/logic/parameter_rules.h"
#include "ui/device_settings/settings_widgets.h"

#include <QWidget>

class KitSwitch;
class KitTabs;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;

// The sampling frequency in hertz, shown in hertz or as its period in seconds: a slider
// and, under it, a number input with its unit and a button that swaps the unit. A
// typed value outside 0.000001..60 Hz is ignored without a message.
class FrequencyField : public QWidget {
    Q_OBJECT
public:
    explicit FrequencyField(double hz, QWidget* parent = nullptr);

    // The panel's frequency; the text is rewritten only when it changed and reads otherwise.
    void setFrequency(double hz);
    bool hertzMode() const { return m_hertz; }
    void swapUnit();

    QLineEdit* input() const { return m_input; }
    QSlider* slider() const { return m_slider; }

signals:
    void frequencyEdited(double hz);

private:
    void writeText();
    void placeSlider();
    void retranslate();

    double m_hz;
    bool m_hertz = true;
    QSlider* m_slider;
    QLineEdit* m_input;
    QLabel* m_unit;
    QToolButton* m_swap;
};

// The "Parameter Config" panel: measuring parameters in three tabs, written back with
// one "wySetAttributes" of the keys that changed; then the device page reads the
// attributes again.
class SettingParams : public SettingsPanel {
    Q_OBJECT
public:
    SettingParams(DeviceScope scope, WyDeviceAttribute attributes, bool advancedMode, QWidget* parent = nullptr);

    QCoro::Task<> confirm() override;

    const ParameterDraft& draft() const { return m_draft; }
    // Changes the edited values and redraws (what the controls do).
    void edit(const std::function<void(ParameterDraft&)>& change);
    void showTab(int index);

    FrequencyField* frequencyField() const { return m_frequency; }
    QLineEdit* intervalInput() const { return m_interval; }
    QLineEdit* targetTempInput() const { return m_targetTemp; }

private:
    QWidget* buildMeasurementTab();
    QWidget* buildVisionTab();
    QWidget* buildEnvironmentTab();
    void render();
    void retranslate();

    DeviceScope m_scope;
    WyDeviceAttribute m_opened;
    bool m_advanced;
    ParameterDraft m_draft;
    bool m_directionsOpen = true;
    KitTabs* m_tabs;
    QStackedWidget* m_pages;
    // Measurement tab.
    QLabel* m_samplingLabel;
    KitSwitch* m_sampling;
    QLabel* m_frequencyLabel;
    FrequencyField* m_frequency;
    QWidget* m_uploadBlock;
    QLabel* m_uploadLabel;
    QToolButton* m_uploadHelp;
    KitSwitch* m_upload;
    QLabel* m_intervalLabel;
    QToolButton* m_intervalHelp;
    QLineEdit* m_interval;
    QLabel* m_filterLabel;
    QLabel* m_filterNote;
    KitSwitch* m_filter;
    QWidget* m_windows;
    QLabel* m_smallLabel;
    QSpinBox* m_small;
    QLabel* m_largeLabel;
    QSpinBox* m_large;
    QWidget* m_directionHeader;
    QLabel* m_directionLabel;
    QLabel* m_directionNote;
    QLabel* m_directionChevron;
    QWidget* m_directions;
    QLabel* m_xLabel;
    QLabel* m_xNote;
    KitSwitch* m_x;
    QLabel* m_yLabel;
    QLabel* m_yNote;
    KitSwitch* m_y;
    // Vision sensor tab.
    QLabel* m_thresholdLabel;
    QSpinBox* m_threshold;
    // Environment tab.
    QLabel* m_envLabel;
    QLabel* m_envNote;
    QSpinBox* m_env;
    QLabel* m_thermostatLabel;
    KitSwitch* m_thermostat;
    QLabel* m_targetLabel;
    QLineEdit* m_targetTemp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the panel in a centred popup titled "Parameter Settings".
void openSettingParams(QWidget* anchor, const DeviceScope& scope, const WyDeviceAttribute& attributes, bool advanced);
