#pragma once

#include "app/device_page/device_home_config.h"
#include "core/async/call_scope.h"
#include "model/wy_device_attribute.h"
#include "ui/device_settings/logic/settings_rules.h"
#include "ui/device_settings/setting_entries.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class DeviceInfo;
class KitDialog;
class QLabel;
class QToolButton;
class SettingEntryGrid;

// The device page's "Settings" tab: the run state with a collapsible block of device
// information, and a grid of setting entries that opens the setting panels, the device
// page's sub-pages (through `navigate`), the measurement actions, the restart and the
// shutdown. The entries follow the attribute set, the advanced mode and the sign-in.
class SettingTab : public QWidget {
    Q_OBJECT
public:
    SettingTab(DeviceScope scope, std::function<void(QString)> navigate, QWidget* parent = nullptr);

    // The entries shown now, in order.
    const QList<SettingEntry>& entries() const { return m_entries; }
    // What a tap on the entry does.
    void activate(SettingEntry entry);
    bool expanded() const { return m_expanded; }
    void toggleExpanded();
    QString headerText() const;
    DeviceInfo* infoBlock() const { return m_info; }

    // The restart and shutdown questions, and what their "Confirm" sends.
    KitDialog* askRestart();
    KitDialog* askShutdown();
    QCoro::Task<> restart();
    QCoro::Task<> shutdown(QString minutesText);

    // What the entries' panels open with.
    const DeviceScope& scope() const { return m_scope; }
    std::optional<WyDeviceAttribute> attributes() const;
    bool advancedMode() const;
    void openDeviceInfo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void rebuildGrid();
    void showOutcome(bool ok);

    DeviceScope m_scope;
    std::function<void(QString)> m_navigate;
    QList<SettingEntry> m_entries;
    bool m_expanded = false;
    QWidget* m_header;
    QLabel* m_statusMark;
    QLabel* m_statusText;
    QLabel* m_chevron;
    DeviceInfo* m_info;
    SettingEntryGrid* m_grid;
    // The tab's calls: they end with it.
    CallScope m_calls;
};

// The tab as the device page builds it.
QWidget* createDeviceSettingTab(const DeviceScope& scope, std::function<void(QString)> navigate);
