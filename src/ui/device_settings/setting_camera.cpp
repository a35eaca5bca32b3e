#include "ui/device_settings/setting_camera.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_switch.h"
#include "kit/kit_tag.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/settings_rules.h"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// ---- SettingCamera ------------------------------------------------------------------------

SettingCamera::SettingCamera(DeviceScope scope, int cameraId, std::function<void()> onSaved, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_cameraId(cameraId)
    , m_onSaved(std::move(onSaved))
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
    m_exposure->setRange(0, 999);
    m_exposure->setValue(kDefaultExposureMs);
    m_exposure->setMinimumWidth(120);
    column->addWidget(settingsRow(this, m_exposureLabel, m_exposure));
    column->addWidget(m_gainLabel);
    auto* tags = new QHBoxLayout();
    tags->setSpacing(8);
    for (const auto& [label, value] : gainChoices()) {
        auto* tag = new KitChoiceTag(label, KitChoiceTag::Look::pill, true, this);
        tag->setAutoExclusive(false);
        tag->setObjectName(QStringLiteral("gain") + label);
        const int gain = value;
        connect(tag, &QPushButton::clicked, this, [this, gain] {
            m_gain = gain;
            render();
        });
        m_gainTags << tag;
        tags->addWidget(tag);
    }
    tags->addStretch(1);
    column->addLayout(tags);
    column->addStretch(1);
    AppLocalizer::bind(this, [this] { retranslate(); });
    render();
    m_calls.run([this] { loadIsp(); });
}

void SettingCamera::retranslate()
{
    m_exposureLabel->setText(AppL10n::current().cameraExposure());
    m_gainLabel->setText(AppL10n::current().cameraGain());
}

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
    QPointer<SettingCamera> self(this);
    Json params = Json::object();
    params["keys"] = Json::array({"isp"});
    try {
        QCoro::Task<DeviceHttpResponse> read
            = m_scope.settings().apiClient().postRpc(WyApiClient::envelope(QStringLiteral("getAttribute"), params));
        const DeviceHttpResponse reply = co_await std::move(read);
        if (!self) {
            co_return;
        }
        if (const std::optional<IspItem> isp = ispOfCamera(reply.body(), m_cameraId)) {
            m_exposure->setValue(static_cast<int>(std::clamp<std::int64_t>(isp->expTime / 1000, 0, 999)));
            m_gain = static_cast<int>(std::clamp<std::int64_t>(isp->gain, 0, std::numeric_limits<int>::max()));
            render();
        }
    } catch (...) {
        // The defaults stay, silently.
    }
}

QCoro::Task<> SettingCamera::confirm()
{
    const int exposureMs = exposure();
    if (!exposureInRange(exposureMs)) {
        toast(AppL10n::current().cameraExposureRange());
        co_return;
    }
    QPointer<SettingCamera> self(this);
    try {
        QCoro::Task<DeviceHttpResponse> write
            = m_scope.settings().apiClient().setIsp(m_cameraId, exposureMs * 1000, m_gain);
        const DeviceHttpResponse reply = co_await std::move(write);
        throwIfRefused(reply);
    } catch (...) {
        debugLog(QStringLiteral("设置相机失败：") + exceptionText(std::current_exception()));
        if (self) {
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
        co_return;
    }
    if (self) {
        const std::function<void()> onSaved = m_onSaved;
        closeWithSuccess();
        if (onSaved) {
            onSaved();
        }
    }
}

// ---- SettingWatermark ---------------------------------------------------------------------

SettingWatermark::SettingWatermark(DeviceScope scope, std::function<void()> onSaved, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("settingWatermark"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 12);
    const std::optional<WyDeviceAttribute> a
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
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
    QPointer<SettingWatermark> self(this);
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    const bool showCameraId = m_switches[0]->isChecked();
    const bool showRoi = m_switches[1]->isChecked();
    const bool showTs = m_switches[2]->isChecked();
    Json values = Json::object();
    values["showCameraId"] = showCameraId;
    values["showROI"] = showRoi;
    values["showTs"] = showTs;
    bool saved = false;
    try {
        QCoro::Task<bool> write = m_scope.settings().apiClient().saveDeviceAttributes(values);
        saved = co_await std::move(write);
    } catch (...) {
        debugLog(QStringLiteral("设置图片渲染失败：") + exceptionText(std::current_exception()));
    }
    if (!saved) {
        if (self) {
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
        co_return;
    }
    if (holder && holder->state().deviceAttribute) {
        WyDeviceAttribute::Changes changes;
        changes.showCameraId = showCameraId;
        changes.showROI = showRoi;
        changes.showTs = showTs;
        holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
    }
    if (self) {
        const std::function<void()> onSaved = m_onSaved;
        closeWithSuccess();
        if (onSaved) {
            onSaved();
        }
    }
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
