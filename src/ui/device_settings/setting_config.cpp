/*
 * Lets the user pick the device model and writes it into the device's profile. The profile is read
 * as soon as the panel is built, and m_busy blocks confirm() until that read has ended and again
 * during a write. m_model is the single source for the selection: loadProfile() and chooseModel()
 * set it, and render() copies it into the combo box. A successful write also updates the model in
 * the shared attribute set.
 */
#include "ui/device_settings/setting_config.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "model/device_spec.h"
#include "state/wy_device_bloc.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SettingConfig::SettingConfig(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_label(new QLabel())
    , m_choice(new QComboBox())
{
    setObjectName(QStringLiteral("settingConfig"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    m_choice->setObjectName(QStringLiteral("modelChoice"));
    m_choice->setFixedWidth(200);
    // The user sees the display code, while the model string travels as item data; chooseModel()
    // and render() work with that data.
    for (const DeviceSpec& spec : DeviceSpec::specs()) {
        m_choice->addItem(spec.displayCode, spec.model);
    }
    column->addWidget(settingsRow(this, m_label, m_choice));
    column->addStretch(1);
    // QComboBox emits activated only for a choice made by the user, so setting the index in
    // render() does not lead back into chooseModel().
    connect(m_choice, &QComboBox::activated, this,
        [this](int index) { chooseModel(m_choice->itemData(index).toString()); });
    AppLocalizer::bind(this, [this] {
        m_label->setText(AppL10n::current().infoDeviceModel());
        m_choice->setPlaceholderText(AppL10n::current().factorySelectModel());
    });
    render();
    m_calls.run([this] { loadProfile(); });
}

void SettingConfig::render()
{
    const QSignalBlocker quiet(m_choice);
    // No model gives index -1, which shows the placeholder. findData() also returns -1 for a model
    // missing from the list, so the box then looks empty although m_model still holds the reported
    // text.
    m_choice->setCurrentIndex(m_model ? m_choice->findData(*m_model) : -1);
}

void SettingConfig::chooseModel(const QString& model)
{
    m_model = model;
    render();
}

QCoro::Task<> SettingConfig::loadProfile()
{
    QPointer<SettingConfig> self(this);
    try {
        QCoro::Task<DeviceHttpResponse> read = m_scope.settings().apiClient().getDeviceProfile();
        const DeviceHttpResponse reply = co_await std::move(read);
        if (!self) {
            co_return;
        }
        // The whole profile is kept because confirm() sends its serial number and manufacturer
        // back along with the model.
        m_profile = deviceProfileOf(reply.body());
        // A reported model replaces one picked during the read; a profile without a model leaves
        // that pick in place.
        if (m_profile.model) {
            m_model = m_profile.model;
        }
    } catch (...) {
        debugLog(QStringLiteral("getDeviceProfile error: ") + exceptionText(std::current_exception()));
        if (self) {
            toast(AppL10n::current().factoryReadFailed(), KitToast::Kind::failure);
        }
    }
    // Reached after success and failure alike, because a flag left set would block confirm() for
    // as long as the panel is open.
    if (self) {
        m_busy = false;
        render();
    }
}

QCoro::Task<> SettingConfig::confirm()
{
    // Nothing is written while the read runs, nor without a model: a device profile is
    // never written with a null model.
    if (m_busy || !m_model || m_model->isEmpty()) {
        co_return;
    }
    QPointer<SettingConfig> self(this);
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    // A copy in the coroutine, since it is needed after the wait, when the panel and its m_model
    // may be gone.
    const QString model = *m_model;
    m_busy = true;
    bool ok = false;
    try {
        QCoro::Task<DeviceHttpResponse> write
            = m_scope.settings().apiClient().setDeviceProfile(model, m_profile.serialNumber, m_profile.manufacturer);
        const DeviceHttpResponse reply = co_await std::move(write);
        // Stands before the flag is set, so a reply that makes it throw counts as a failed write.
        throwIfRefused(reply);
        ok = true;
    } catch (...) {
        debugLog(QStringLiteral("setDeviceProfile error: ") + exceptionText(std::current_exception()));
    }
    // Does not depend on the panel: the device has the new model even if the panel was closed
    // meanwhile. The attribute set is read from the bloc afresh, so changes that arrived during
    // the write are kept.
    if (ok && holder && holder->state().deviceAttribute) {
        WyDeviceAttribute::Changes changes;
        changes.model = model;
        holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
    }
    // Unlike the battery panel, this one closes after a failure too, and the message tells which
    // outcome it was.
    if (self) {
        m_busy = false;
        closePanel();
        toast(ok ? AppL10n::current().measureSuccessful() : AppL10n::current().measureFailed(),
            ok ? KitToast::Kind::success : KitToast::Kind::failure);
    }
}

void openSettingConfig(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingConfig(scope), [] { return AppL10n::current().settingsFactoryConfig(); }, true);
}
