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
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/logic/time_rules.h"
#include "ui/device_settings/settings_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

SettingTime::SettingTime(DeviceScope scope, QWidget* parent)
    : SettingsPanel(parent)
    , m_scope(std::move(scope))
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
    m_ntp->setText(attributes ? attributes->ntpServer.value_or(QString()) : QString());

    connect(m_refresh, &QToolButton::clicked, this, [this] { m_calls.run([this] { refreshTime(); }); });
    connect(m_ntpSave, &QPushButton::clicked, this, [this] { m_calls.run([this] { saveNtpServer(); }); });
    connect(m_sync, &QPushButton::clicked, this, [this] { m_calls.run([this] { syncLocalTime(); }); });
    connect(m_zone, &QComboBox::activated, this,
        [this](int index) { m_calls.run([&] { onTimezoneSelected(m_zone->itemText(index)); }); });
    KitResources::followStyle(
        this, [this] { m_refresh->setIcon(settingsIcon(SettingsIcon::refresh, KitResources::style().primary)); });
    AppLocalizer::bind(this, [this] { retranslate(); });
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
    render();
}

void SettingTime::render()
{
    const bool idle = !busy();
    m_time->setText(m_deviceTime.value_or(QStringLiteral("--")));
    m_offsetValue->setText(m_offset.value_or(QStringLiteral("--")));
    m_refresh->setEnabled(idle);
    m_ntp->setReadOnly(!idle);
    m_ntp->setEnabled(idle);
    m_ntp->setClearButtonEnabled(idle);
    m_ntpSave->setEnabled(idle);
    m_sync->setEnabled(idle);
    const QSignalBlocker quiet(m_zone);
    const QString shown = m_zone->currentText();
    QStringList items;
    for (int i = 0; i < m_zone->count(); ++i) {
        items << m_zone->itemText(i);
    }
    if (items != m_zones) {
        m_zone->clear();
        m_zone->addItems(m_zones);
    }
    m_zone->setPlaceholderText(
        m_zones.isEmpty() ? AppL10n::current().timeNoTimezone() : AppL10n::current().timeSelectTimezone());
    m_zone->setCurrentIndex(m_zones.indexOf(shown));
    m_zone->setEnabled(!m_zones.isEmpty() && idle);
}

void SettingTime::showClock(const DeviceTimeInfo& info)
{
    m_deviceTime = formatDateTimeWithoutTimezone(info.dateTime);
    m_offset = info.timezoneOffset;
}

void SettingTime::resetZoneText()
{
    const QSignalBlocker quiet(m_zone);
    m_zone->setCurrentIndex(m_currentZone ? m_zones.indexOf(*m_currentZone) : -1);
}

QCoro::Task<bool> SettingTime::ask(QString title, QString text)
{
    QPointer<QDialog> dialog = KitDialog::confirm(this, title, text, {});
    const std::optional<int> result = co_await dialogFinished(dialog);
    co_return result&&* result == QDialog::Accepted;
}

QCoro::Task<> SettingTime::loadInitialData()
{
    QPointer<SettingTime> self(this);
    WyApiClient& api = m_scope.settings().apiClient();
    QCoro::Task<GetSysTimeResponse> clockTask = api.getSysTime();
    QCoro::Task<GetAvailableTimezonesResponse> zonesTask = api.getAvailableTimezones();
    try {
        const GetSysTimeResponse clock = co_await std::move(clockTask);
        const GetAvailableTimezonesResponse zones = co_await std::move(zonesTask);
        if (!self) {
            co_return;
        }
        showClock(clock.data);
        m_zones = zones.data.timezones;
        m_currentZone = clock.data.timezone;
        if (m_currentZone && !m_zones.contains(*m_currentZone)) {
            m_currentZone.reset();
        }
        m_loading = false;
        render();
        resetZoneText();
    } catch (...) {
        if (self) {
            m_loading = false;
            render();
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
    }
}

QCoro::Task<> SettingTime::refreshTime()
{
    if (busy()) {
        co_return;
    }
    QCoro::Task<> read = readClock(&SettingTime::m_refreshing, false);
    co_await std::move(read);
}

QCoro::Task<> SettingTime::syncLocalTime()
{
    if (busy()) {
        co_return;
    }
    QPointer<SettingTime> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> question = ask(t.timeConfirmSync(), t.timeConfirmSyncText());
    const bool yes = co_await std::move(question);
    if (!yes || !self || busy()) {
        co_return;
    }
    QCoro::Task<> sync = readClock(&SettingTime::m_syncing, true);
    co_await std::move(sync);
}

QCoro::Task<> SettingTime::readClock(bool SettingTime::*busyFlag, bool syncFirst)
{
    QPointer<SettingTime> self(this);
    this->*busyFlag = true;
    render();
    WyApiClient& api = m_scope.settings().apiClient();
    try {
        if (syncFirst) {
            QCoro::Task<SetSysTimeResponse> set = api.syncSysTimeWithLocalNow();
            co_await std::move(set);
        }
        QCoro::Task<GetSysTimeResponse> read = api.getSysTime();
        const GetSysTimeResponse clock = co_await std::move(read);
        if (!self) {
            co_return;
        }
        showClock(clock.data);
        if (clock.data.timezone) {
            m_currentZone = clock.data.timezone;
        }
        if (syncFirst) {
            toast(AppL10n::current().measureSuccessful(), KitToast::Kind::success);
        }
    } catch (...) {
        if (self) {
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
    }
    if (self) {
        this->*busyFlag = false;
        render();
        resetZoneText();
    }
}

QCoro::Task<> SettingTime::saveNtpServer()
{
    if (busy()) {
        co_return;
    }
    QPointer<SettingTime> self(this);
    const QString trimmed = m_ntp->text().trimmed();
    if (trimmed != m_ntp->text()) {
        m_ntp->setText(trimmed);
    }
    const std::optional<QString> server = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const QPointer<WyDeviceBloc> holder = m_scope.attributes;
    m_savingNtp = true;
    render();
    try {
        QCoro::Task<DeviceHttpResponse> send = m_scope.settings().apiClient().setNtpServer(server);
        const DeviceHttpResponse reply = co_await std::move(send);
        throwIfRefused(reply);
        if (holder && holder->state().deviceAttribute) {
            WyDeviceAttribute::Changes changes;
            changes.ntpServer = server ? Nullable<QString>(*server) : Nullable<QString>(explicitNull);
            holder->updateDeviceAttributes(holder->state().deviceAttribute->copyWith(changes));
        }
        if (self) {
            m_ntp->setText(server.value_or(QString()));
            toast(AppL10n::current().measureSuccessful(), KitToast::Kind::success);
        }
    } catch (...) {
        if (self) {
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
    }
    if (self) {
        m_savingNtp = false;
        render();
    }
}

QCoro::Task<> SettingTime::onTimezoneSelected(QString zone)
{
    if (zone.isEmpty() || busy()) {
        resetZoneText();
        co_return;
    }
    if (m_currentZone && zone == *m_currentZone) {
        co_return;
    }
    QPointer<SettingTime> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> question = ask(t.timeConfirmZone(), t.timeConfirmZoneText(zone));
    const bool yes = co_await std::move(question);
    if (!self) {
        co_return;
    }
    if (!yes) {
        resetZoneText();
        co_return;
    }
    QCoro::Task<> apply = applyTimezone(zone);
    co_await std::move(apply);
}

QCoro::Task<> SettingTime::applyTimezone(QString zone)
{
    if (busy()) {
        co_return;
    }
    QPointer<SettingTime> self(this);
    const std::optional<QString> previous = m_currentZone;
    m_applyingZone = true;
    render();
    try {
        QCoro::Task<SetTimeZoneResponse> set = m_scope.settings().apiClient().setTimeZone(zone);
        const SetTimeZoneResponse reply = co_await std::move(set);
        if (!self) {
            co_return;
        }
        m_currentZone = reply.data.deviceTime.timezone.value_or(reply.data.timezone);
        showClock(reply.data.deviceTime);
        toast(AppL10n::current().measureSuccessful(), KitToast::Kind::success);
    } catch (...) {
        if (self) {
            m_currentZone = previous;
            toast(AppL10n::current().measureFailed(), KitToast::Kind::failure);
        }
    }
    if (self) {
        m_applyingZone = false;
        render();
        resetZoneText();
    }
}

void openSettingTime(QWidget* anchor, const DeviceScope& scope)
{
    openSettingsPanel(
        anchor, new SettingTime(scope), [] { return AppL10n::current().settingsTimeAndRegion(); }, false);
}
