/*
 * Provides two panels that hand their device traffic to a CameraSettingsController: one for a
 * camera's exposure and gain, one for the marks drawn into pictures. A confirm() only starts the
 * save; the result comes back through the controller's saved or failed signal, which closes the
 * panel or shows an error. The camera panel also starts a read when it is built, and ispRead
 * replaces its default values. The watermark panel takes its start values from the loaded
 * attributes instead.
 */
#include "ui/device_settings/setting_camera.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_switch.h"
#include "kit/kit_tag.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/camera_settings_controller.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives SettingCamera::confirm() a finished task to return when there is nothing to save, since
// that method is not a coroutine itself.
QCoro::Task<> nothing()
{
    co_return;
}

// Closes the panel with "successful", then tells its opener.
void closeSaved(SettingsPanel* panel, const std::function<void()>& onSaved)
{
    // The argument refers to a member of the panel, so a copy is taken first: it stays callable
    // even if closing destroys the panel.
    const std::function<void()> saved = onSaved;
    panel->closeWithSuccess();
    if (saved) {
        saved();
    }
}

} // namespace

// ---- SettingCamera ------------------------------------------------------------------------

SettingCamera::SettingCamera(DeviceScope scope, int cameraId, std::function<void()> onSaved, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_cameraId(cameraId)
    , m_onSaved(std::move(onSaved))
    , m_controller(new CameraSettingsController(m_scope.settings().apiClient(), m_scope.attributes, this))
    , m_gain(kDefaultGain)
    , m_exposureLabel(new QLabel())
    , m_exposure(new QSpinBox())
    , m_gainLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("settingCamera"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 14);
    column->setSpacing(8);
    m_exposure->setObjectName(QStringLiteral("exposureInput"));
    // The spin box limits typing to 0 to 999, while confirm() checks the value again with
    // exposureInRange() before it is sent.
    m_exposure->setRange(0, 999);
    m_exposure->setValue(kDefaultExposureMs);
    m_exposure->setMinimumWidth(120);
    column->addWidget(settingsRow(this, m_exposureLabel, m_exposure));
    column->addWidget(m_gainLabel);
    auto* tags = new QHBoxLayout();
    tags->setSpacing(8);
    for (const auto& [label, value] : gainChoices()) {
        auto* tag = new KitChoiceTag(label, KitChoiceTag::Look::pill, true, this);
        // Qt does not let the checked button of an exclusive group be unchecked. With exclusivity
        // off, render() alone decides the state and can also show no tag as selected.
        tag->setAutoExclusive(false);
        tag->setObjectName(QStringLiteral("gain") + label);
        const int gain = value;
        connect(tag, &QPushButton::clicked, this, [this, gain] {
            m_gain = gain;
            // A click on the tag that is already selected would toggle it off; rendering from
            // m_gain checks it again.
            render();
        });
        // The tags are appended in the order of gainChoices(), and render() relies on equal
        // indexes in both lists.
        m_gainTags << tag;
        tags->addWidget(tag);
    }
    tags->addStretch(1);
    column->addLayout(tags);
    column->addStretch(1);
    // The device's values overwrite whatever the inputs hold at that moment, be it the defaults or
    // something entered during the read.
    connect(m_controller, &CameraSettingsController::ispRead, this, [this](int exposureMs, int gain) {
        m_exposure->setValue(exposureMs);
        m_gain = gain;
        render();
    });
    connect(m_controller, &CameraSettingsController::saved, this, [this] { closeSaved(this, m_onSaved); });
    connect(m_controller, &CameraSettingsController::failed, this,
        [this] { toast(AppL10n::current().measureFailed(), KitToast::Kind::failure); });
    AppLocalizer::bind(this, [this] { retranslate(); });
    render();
    // The read starts last, once the signals are connected and the inputs exist, so even an
    // immediate answer finds the panel ready.
    m_calls.run([this] { loadIsp(); });
}

void SettingCamera::retranslate()
{
    m_exposureLabel->setText(AppL10n::current().cameraExposure());
    m_gainLabel->setText(AppL10n::current().cameraGain());
}

// Checks the tag whose value equals m_gain and unchecks the others. A gain read from the device
// that is not among the choices leaves them all unchecked, but m_gain keeps it and confirm() sends
// it back.
void SettingCamera::render()
{
    const QList<std::pair<QString, int>> choices = gainChoices();
    for (int i = 0; i < m_gainTags.size(); ++i) {
        m_gainTags[i]->setChecked(choices[i].second == m_gain);
    }
}

int SettingCamera::exposure() const
{
    return m_exposure->value();
}

QCoro::Task<> SettingCamera::loadIsp()
{
    return m_controller->loadIsp(m_cameraId);
}

QCoro::Task<> SettingCamera::confirm()
{
    // Reads the exposure once, so the value that was checked is the value that is saved. An
    // out-of-range value only shows a message, and the panel stays open for a correction.
    const int exposureMs = exposure();
    if (!exposureInRange(exposureMs)) {
        toast(AppL10n::current().cameraExposureRange());
        return nothing();
    }
    return m_controller->saveIsp(m_cameraId, exposureMs, m_gain);
}

// ---- SettingWatermark ---------------------------------------------------------------------

SettingWatermark::SettingWatermark(DeviceScope scope, std::function<void()> onSaved, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_onSaved(std::move(onSaved))
    , m_controller(new CameraSettingsController(m_scope.settings().apiClient(), m_scope.attributes, this))
{
    setObjectName(QStringLiteral("settingWatermark"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    const std::optional<WyDeviceAttribute> a
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    // The order camera id, ROI, time stamp is shared by this array, the object names, the labels
    // in retranslate() and the arguments in confirm(); change it in all four together. Without
    // loaded attributes the switches start as on, off, on.
    const bool values[3] = {a ? a->showCameraId : true, a ? a->showROI : false, a ? a->showTs : true};
    const char* const names[3] = {"showCameraIdSwitch", "showRoiSwitch", "showTsSwitch"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            column->addWidget(new KitDivider(Qt::Horizontal, this));
        }
        m_labels[i] = new QLabel();
        m_switches[i] = new KitSwitch();
        m_switches[i]->setObjectName(QString::fromLatin1(names[i]));
        m_switches[i]->setChecked(values[i]);
        column->addWidget(settingsRow(this, m_labels[i], m_switches[i]));
    }
    connect(m_controller, &CameraSettingsController::saved, this, [this] { closeSaved(this, m_onSaved); });
    connect(m_controller, &CameraSettingsController::failed, this,
        [this] { toast(AppL10n::current().measureFailed(), KitToast::Kind::failure); });
    AppLocalizer::bind(this, [this] { retranslate(); });
}

void SettingWatermark::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_labels[0]->setText(t.watermarkCameraId());
    m_labels[1]->setText(t.watermarkRoi());
    m_labels[2]->setText(t.watermarkTimestamp());
}

QCoro::Task<> SettingWatermark::confirm()
{
    // All three states are passed, changed or not, in the index order set up by the constructor.
    return m_controller->saveWatermark(
        m_switches[0]->isChecked(), m_switches[1]->isChecked(), m_switches[2]->isChecked());
}

PopupWrap* openCameraPanel(QWidget* anchor, const DeviceScope& scope, int cameraId, std::function<void()> onSaved)
{
    return openSettingsPanel(
        anchor, new SettingCamera(scope, cameraId, std::move(onSaved)), [] { return AppL10n::current().cameraTitle(); },
        true);
}

PopupWrap* openWatermarkPanel(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)
{
    return openSettingsPanel(
        anchor, new SettingWatermark(scope, std::move(onSaved)), [] { return AppL10n::current().watermarkTitle(); },
        true);
}
