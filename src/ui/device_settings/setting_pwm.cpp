/*
 * Lets the user pick a fill light, or all of them, and set its brightness and, in advanced mode,
 * the adaptive options. The panel opens with a draft made from the known device attributes, then
 * asks the controller for the lights and merges the reply into the draft. Control changes pass
 * through edit, which alters the draft and redraws. Confirm hands the draft to the controller,
 * whose signals then close the panel or report a failure.
 */
#include "ui/device_settings/setting_pwm.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "device/wy_api_client.h"
#include "kit/kit_divider.h"
#include "kit/kit_switch.h"
#include "state/fill_lights.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/fill_light_settings_controller.h"
#include "ui/device_settings/td_input_slider.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives an empty optional both when there is no attribute holder and when the holder has no
// attributes yet, so callers have one case to handle.
std::optional<WyDeviceAttribute> attributesOf(const DeviceScope& scope)
{
    return scope.attributes ? scope.attributes->state().deviceAttribute : std::nullopt;
}

// confirm is a plain function that returns a task, so it needs one that finishes at once for the
// case where nothing is sent.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

SettingPwm::SettingPwm(DeviceScope scope, std::function<void()> onSaved, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_onSaved(std::move(onSaved))
    , m_controller(new FillLightSettingsController(m_scope.settings().apiClient(), m_scope.attributes, this))
    , m_draft(FillLightDraft::from(attributesOf(m_scope)))
    , m_lightLabel(new QLabel())
    , m_light(new QComboBox())
    , m_brightness(new TdInputSlider(0, static_cast<int>(kMaxDutyCycle), this))
    , m_adaptive(new QWidget(this))
    , m_min(new QSpinBox())
    , m_max(new QSpinBox())
{
    // The controller and the draft are built from m_scope, because the scope parameter has already
    // been moved from.
    setObjectName(QStringLiteral("settingPwm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(6);
    m_light->setObjectName(QStringLiteral("lightChoice"));
    m_light->setFixedWidth(200);
    column->addWidget(settingsRow(this, m_lightLabel, m_light));
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    column->addWidget(m_brightness);

    auto* adaptive = new QVBoxLayout(m_adaptive);
    adaptive->setContentsMargins(0, 0, 0, 0);
    adaptive->addWidget(new KitDivider(Qt::Horizontal, m_adaptive));
    // The order is shared: index 0 is irAuto, 1 is ae and 2 is irAutoMute here, in the click
    // handler, in the flags of render and in the captions of retranslate. Labels 3 and 4 belong to
    // the minimum and maximum boxes.
    const char* const switchNames[3] = {"irAutoSwitch", "aeSwitch", "irAutoMuteSwitch"};
    for (int i = 0; i < 5; ++i) {
        m_labels[i] = new QLabel();
    }
    for (int i = 0; i < 3; ++i) {
        m_switches[i] = new KitSwitch();
        m_switches[i]->setObjectName(QString::fromLatin1(switchNames[i]));
        adaptive->addWidget(settingsRow(m_adaptive, m_labels[i], m_switches[i]));
        connect(m_switches[i], &QAbstractButton::clicked, this, [this, i](bool on) {
            edit([i, on](FillLightDraft& d) { (i == 0 ? d.irAuto : i == 1 ? d.ae : d.irAutoMute) = on; });
        });
    }
    for (QSpinBox* box : {m_min, m_max}) {
        box->setRange(0, static_cast<int>(kMaxDutyCycle));
        box->setKeyboardTracking(false);
        box->setMinimumWidth(110);
    }
    m_min->setObjectName(QStringLiteral("irAutoMin"));
    m_max->setObjectName(QStringLiteral("irAutoMax"));
    adaptive->addWidget(settingsRow(m_adaptive, m_labels[3], m_min));
    adaptive->addWidget(settingsRow(m_adaptive, m_labels[4], m_max));
    column->addWidget(m_adaptive);
    column->addStretch(1);

    // A minimum above the maximum is allowed while editing, so the two can be changed in either
    // order; confirm checks the pair.
    connect(m_min, &QSpinBox::valueChanged, this, [this](int v) { edit([v](FillLightDraft& d) { d.irAutoMin = v; }); });
    connect(m_max, &QSpinBox::valueChanged, this, [this](int v) { edit([v](FillLightDraft& d) { d.irAutoMax = v; }); });
    connect(m_brightness, &TdInputSlider::valueEdited, this,
        [this](int v) { edit([v](FillLightDraft& d) { d.pwm = v; }); });
    // activated reports a choice by the user and not changes made by render. The light number is
    // read before the edit, because render rebuilds the list that the index refers to.
    connect(m_light, &QComboBox::activated, this, [this](int index) {
        const int light = m_light->itemData(index).toInt();
        edit([light](FillLightDraft& d) { d.choose(light); });
    });
    // Advanced mode can be switched while the panel is open, and the redraw then shows or hides
    // the adaptive rows. Without a config instance they stay hidden.
    if (AppConfigBloc* bloc = AppConfigBloc::instance()) {
        bloc->watch(
            this, [](const AppConfig& c) { return c.advancedModeOn(); }, [this](const AppConfig&) { render(); });
    }
    // The attributes are fetched again here, as they may have changed since the draft was first
    // made.
    connect(m_controller, &FillLightSettingsController::read, this, [this](const LightList& reply) {
        m_draft.applyReply(reply.lights, attributesOf(m_scope));
        render();
    });
    connect(m_controller, &FillLightSettingsController::saved, this, [this] {
        // The callback is copied first, so nothing of the panel is read after it has been closed.
        const std::function<void()> onSaved = m_onSaved;
        closeWithSuccess();
        if (onSaved) {
            onSaved();
        }
    });
    connect(m_controller, &FillLightSettingsController::failed, this,
        [this] { toast(AppL10n::current().measureFailed(), KitToast::Kind::failure); });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // Loading starts last, when the handlers for the controller's signals are in place to receive
    // the reply.
    m_calls.run([this] { loadPwmValues(); });
}

bool SettingPwm::advancedMode() const
{
    const AppConfigBloc* bloc = AppConfigBloc::instance();
    return bloc && bloc->state().advancedModeOn();
}

void SettingPwm::edit(const std::function<void(FillLightDraft&)>& change)
{
    change(m_draft);
    render();
}

void SettingPwm::render()
{
    const AppL10n& t = AppL10n::current();
    {
        // The list is rebuilt on each pass, since the lights change with the reply and the
        // captions with the language. The blocker hides the index changes this causes.
        const QSignalBlocker quiet(m_light);
        m_light->clear();
        m_light->addItem(t.lightApplyToAll(), FillLightDraft::kAllLights);
        for (const LightItem& light : m_draft.lights) {
            m_light->addItem(t.lightLabel() + QString::number(light.lightNum), static_cast<int>(light.lightNum));
        }
        // findData gives -1 when the draft's light isn't in the list, and max turns that into 0,
        // the entry for all lights. With lights 1 and 2 listed, a draft on 2 selects index 2,
        // while a draft on 3 shows index 0.
        m_light->setCurrentIndex(std::max(0, m_light->findData(m_draft.lightNum)));
    }
    m_brightness->setValue(static_cast<int>(m_draft.pwm));
    m_adaptive->setVisible(advancedMode());
    const bool flags[3] = {m_draft.irAuto, m_draft.ae, m_draft.irAutoMute};
    for (int i = 0; i < 3; ++i) {
        m_switches[i]->setChecked(flags[i]);
    }
    for (const auto& [box, value] : {std::pair {m_min, m_draft.irAutoMin}, std::pair {m_max, m_draft.irAutoMax}}) {
        // Both boxes report through valueChanged, which setValue also emits, so an open signal
        // here would lead back into edit and render.
        const QSignalBlocker quiet(box);
        box->setValue(static_cast<int>(value));
    }
}

void SettingPwm::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_lightLabel->setText(t.lightLabel());
    m_brightness->setLabel(t.lightBrightness());
    m_labels[0]->setText(t.lightInfraredAdaptive());
    m_labels[1]->setText(t.lightAutoExposure());
    m_labels[2]->setText(t.lightMuteUpload());
    m_labels[3]->setText(t.lightMinimumPwm());
    m_labels[4]->setText(t.lightMaximumPwm());
    // The entries of the light list are translated too, and render is what creates them.
    render();
}

QCoro::Task<> SettingPwm::loadPwmValues()
{
    // The values arrive through the controller's read signal and not through the returned task.
    return m_controller->load();
}

QCoro::Task<> SettingPwm::confirm()
{
    // The range is checked whether or not the adaptive rows are visible. On a bad range nothing is
    // sent and the panel stays open for correction.
    if (!m_draft.adaptiveRangeValid()) {
        toast(AppL10n::current().lightMinAboveMax());
        return nothing();
    }
    // The result comes back through the saved and failed signals connected in the constructor.
    return m_controller->save(m_draft);
}

// onSaved may be empty; the panel tests it before calling it, after a successful save.
PopupWrap* openSettingPwm(QWidget* anchor, const DeviceScope& scope, std::function<void()> onSaved)
{
    return openSettingsPanel(
        anchor, new SettingPwm(scope, std::move(onSaved)), [] { return AppL10n::current().lightTitle(); }, true);
}
