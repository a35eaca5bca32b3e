/*
 * Lays out the time and region panel and connects its controls to a TimeSettingsController. User
 * actions run inside m_calls and go to the controller, whose signals bring back new values,
 * notices and the settled zone. The clock, offset and zone list are read from the controller at
 * each render(), which also locks the controls while it is busy. The controller asks its questions
 * through ask(), which shows a dialog and waits for the answer.
 */
#include "ui/device_settings/setting_time.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "device/wy_api_client.h"
#include "kit/dialog_finished.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_divider.h"
#include "kit/kit_resources.h"
#include "state/wy_device_bloc.h"
#include "ui/device_settings/logic/time_settings_controller.h"
#include "ui/device_settings/settings_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The controller is built from m_scope because the parameter has been moved from. It gets ask() as
// a callback and this panel as its parent, so the captured pointer stays valid for as long as the
// controller lives.
SettingTime::SettingTime(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
    , m_controller(new TimeSettingsController(
          m_scope.settings().apiClient(), m_scope.attributes,
          [this](QString title, QString text) { return ask(std::move(title), std::move(text)); }, this))
    , m_timeLabel(new QLabel())
    , m_time(new QLabel())
    , m_refresh(new QToolButton())
    , m_offsetLabel(new QLabel())
    , m_offsetValue(new QLabel())
    , m_zoneLabel(new QLabel())
    , m_zone(new QComboBox())
    , m_ntpLabel(new QLabel(this))
    , m_ntp(new QLineEdit(this))
    , m_ntpSave(new KitButton(KitButton::Kind::primary, QString(), this))
    , m_sync(new KitButton(KitButton::Kind::primary, QString(), this))
{
    setObjectName(QStringLiteral("settingTime"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 16);
    column->setSpacing(4);

    auto* timeControls = new QWidget();
    auto* timeLine = new QHBoxLayout(timeControls);
    timeLine->setContentsMargins(0, 0, 0, 0);
    m_time->setObjectName(QStringLiteral("deviceTime"));
    m_time->setWordWrap(true);
    // The minimum set below is capped at this same 200. A clock text 150 wide gives a minimum of
    // 154, while 210 would give 214 and is held at 200, where the text wraps.
    m_time->setMaximumWidth(200);
    // A read clock keeps to one line, so the panel does not grow once it has loaded.
    m_time->setMinimumWidth(
        std::min(200, m_time->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 4));
    m_refresh->setObjectName(QStringLiteral("refreshTime"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(18, 18));
    timeLine->addWidget(m_time);
    timeLine->addWidget(m_refresh);
    column->addWidget(settingsRow(this, m_timeLabel, timeControls));
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    m_offsetValue->setObjectName(QStringLiteral("timezoneOffset"));
    column->addWidget(settingsRow(this, m_offsetLabel, m_offsetValue));
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    m_zone->setObjectName(QStringLiteral("timezoneChoice"));
    m_zone->setFixedWidth(180);
    column->addWidget(settingsRow(this, m_zoneLabel, m_zone));
    column->addWidget(new KitDivider(Qt::Horizontal, this));
    column->addWidget(m_ntpLabel);
    auto* ntpLine = new QHBoxLayout();
    m_ntp->setObjectName(QStringLiteral("ntpInput"));
    ntpLine->addWidget(m_ntp, 1);
    m_ntpSave->setObjectName(QStringLiteral("ntpSave"));
    ntpLine->addWidget(m_ntpSave);
    column->addLayout(ntpLine);
    column->addSpacing(12);
    m_sync->setObjectName(QStringLiteral("syncLocalTime"));
    column->addWidget(m_sync, 0, Qt::AlignHCenter);

    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    // The field is filled from the attributes here and not in render(), so a redraw does not
    // overwrite what the user is typing.
    m_ntp->setText(attributes ? attributes->ntpServer.value_or(QString()) : QString());

    connect(m_refresh, &QToolButton::clicked, this, [this] { m_calls.run([this] { refreshTime(); }); });
    connect(m_ntpSave, &QPushButton::clicked, this, [this] { m_calls.run([this] { saveNtpServer(); }); });
    connect(m_sync, &QPushButton::clicked, this, [this] { m_calls.run([this] { syncLocalTime(); }); });
    // The activated signal comes from a user's choice and not from setCurrentIndex(), so redrawing
    // or resetting the box cannot start a zone change.
    connect(m_zone, &QComboBox::activated, this,
        [this](int index) { m_calls.run([&] { onTimezoneSelected(m_zone->itemText(index)); }); });
    KitResources::followStyle(
        this, [this] { m_refresh->setIcon(settingsIcon(SettingsIcon::refresh, KitResources::style().primary)); });
    connect(m_controller, &TimeSettingsController::changed, this, [this] { render(); });
    connect(m_controller, &TimeSettingsController::zoneSettled, this, [this] { resetZoneText(); });
    // Shows the server the controller reports as saved; no server empties the field.
    connect(m_controller, &TimeSettingsController::ntpSaved, this,
        [this](const std::optional<QString>& server) { m_ntp->setText(server.value_or(QString())); });
    connect(m_controller, &TimeSettingsController::notice, this, [this](const QString& text, bool failure) {
        toast(text, failure ? KitToast::Kind::failure : KitToast::Kind::success);
    });
    AppLocalizer::bind(this, [this] { retranslate(); });
    // Comes last because a QCoro task runs at once up to its first wait. Signals sent in that
    // stretch would be lost if the connections were not yet made.
    m_calls.run([this] { loadInitialData(); });
}

void SettingTime::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_timeLabel->setText(t.timeDeviceTime());
    m_offsetLabel->setText(t.timeZoneOffset());
    m_zoneLabel->setText(t.timeDeviceTimezone());
    m_ntpLabel->setText(t.timeSetNtpServer());
    m_ntp->setPlaceholderText(t.timeNtpServerAddress());
    m_ntpSave->setText(t.timeSave());
    m_sync->setText(t.timeSyncLocalTime());
    // The zone box's placeholder is translated in render(), so a language change has to pass
    // through it as well.
    render();
}

void SettingTime::render()
{
    const bool idle = !busy();
    const QStringList& zones = m_controller->zones();
    // A value not yet known, such as before the first load, appears as two dashes.
    m_time->setText(deviceTime().value_or(QStringLiteral("--")));
    m_offsetValue->setText(offset().value_or(QStringLiteral("--")));
    m_refresh->setEnabled(idle);
    m_ntp->setReadOnly(!idle);
    m_ntp->setEnabled(idle);
    m_ntp->setClearButtonEnabled(idle);
    m_ntpSave->setEnabled(idle);
    m_sync->setEnabled(idle);
    // Clearing, filling and selecting below would otherwise announce index changes that the user
    // did not make.
    const QSignalBlocker quiet(m_zone);
    // Has to be read before the list is rebuilt, since clear() drops the selection.
    const QString shown = m_zone->currentText();
    QStringList items;
    for (int i = 0; i < m_zone->count(); ++i) {
        items << m_zone->itemText(i);
    }
    // Refilled only when the names or their order differ, so an ordinary redraw leaves the items
    // alone.
    if (items != zones) {
        m_zone->clear();
        m_zone->addItems(zones);
    }
    m_zone->setPlaceholderText(
        zones.isEmpty() ? AppL10n::current().timeNoTimezone() : AppL10n::current().timeSelectTimezone());
    // Selects by name, as positions may have moved: with B shown, a change from A, B to B, C gives
    // index 0. A name that is gone gives -1, which clears the selection and lets the placeholder
    // show.
    m_zone->setCurrentIndex(zones.indexOf(shown));
    m_zone->setEnabled(!zones.isEmpty() && idle);
}

void SettingTime::resetZoneText()
{
    const QSignalBlocker quiet(m_zone);
    const std::optional<QString>& current = m_controller->currentZone();
    // The box shows a pick at once, before the controller has dealt with it. This puts back the
    // zone the controller holds, or no selection when it has none or the list lacks it.
    m_zone->setCurrentIndex(current ? m_controller->zones().indexOf(*current) : -1);
}

QCoro::Task<bool> SettingTime::ask(QString title, QString text)
{
    // Guarded, because the dialog can be destroyed while this coroutine waits for it.
    QPointer<QDialog> dialog = KitDialog::confirm(this, title, text, {});
    const std::optional<int> result = co_await dialogFinished(dialog);
    // A wait that ends without a result counts as a no, just like a cancelled dialog.
    co_return result&&* result == QDialog::Accepted;
}

namespace {

// Gives saveNtpServer() a finished task to return when there is nothing to do, as it is not a
// coroutine itself.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

bool SettingTime::busy() const
{
    // The panel keeps no copy of this state; this and the getters below pass on the controller's,
    // so the two cannot drift apart.
    return m_controller->busy();
}

const std::optional<QString>& SettingTime::deviceTime() const
{
    // Handed on by reference, so the value can change with the next load; copy it before waiting
    // on anything.
    return m_controller->deviceTime();
}

const std::optional<QString>& SettingTime::offset() const
{
    return m_controller->offset();
}

const std::optional<QString>& SettingTime::currentZone() const
{
    return m_controller->currentZone();
}

const QStringList& SettingTime::zones() const
{
    return m_controller->zones();
}

QCoro::Task<> SettingTime::loadInitialData()
{
    return m_controller->load();
}

QCoro::Task<> SettingTime::refreshTime()
{
    return m_controller->refresh();
}

QCoro::Task<> SettingTime::syncLocalTime()
{
    return m_controller->syncLocalTime();
}

QCoro::Task<> SettingTime::saveNtpServer()
{
    // Tested before the field is touched, so a call during another operation neither alters the
    // text nor sends anything.
    if (busy()) {
        return nothing();
    }
    const QString trimmed = m_ntp->text().trimmed();
    // Writes back only a real change, since setText() moves the cursor to the end.
    if (trimmed != m_ntp->text()) {
        m_ntp->setText(trimmed);
    }
    // A field with nothing but spaces is passed on as no server, not as an empty name; " abc " is
    // passed on as "abc".
    return m_controller->saveNtpServer(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}

QCoro::Task<> SettingTime::onTimezoneSelected(QString zone)
{
    // The box already shows the new zone here; resetZoneText() corrects it once the controller
    // reports the zone as settled.
    return m_controller->selectZone(std::move(zone));
}

void openSettingTime(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingTime(scope), [] { return AppL10n::current().settingsTimeAndRegion(); }, false);
}
