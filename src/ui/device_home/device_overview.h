#pragma once

#include "app/device_page/device_home_config.h"
#include "model/discovered_device.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class ConnectionAnnouncer;
class DeviceSession;
class HomeAppBar;
class KitTabs;
class LoadingPage;
class MeasurementTab;
class QStackedWidget;

// The home page of one open device. While it is open it owns the device's whole
// stack (DeviceSession): it shows a loading view until the stack exists, then the
// device app bar above the "Overview" and "Settings" tabs. It announces changes of the
// push connection (from 5 s after opening), warns when the device clock drifts, opens the
// device's sub-pages by key, and tears the stack down when it is closed.
class DeviceOverview : public QWidget {
    Q_OBJECT
public:
    DeviceOverview(QString deviceId, DeviceHomeConfigPtr config, QWidget* parent = nullptr);
    ~DeviceOverview() override;

    DeviceSession* session() const { return m_session; }
    const QString& deviceId() const { return m_deviceId; }

    // Opens a sub-page by key: "targetManage", "fusionManage", "otaUpdate",
    // "viewImage"; any other key opens an empty page.
    void toPath(const QString& key);

    // For tests and automation: what the page shows.
    bool showsLoading() const;
    HomeAppBar* appBar() const { return m_bar; }
    KitTabs* tabs() const { return m_tabs; }
    MeasurementTab* overviewTab() const { return m_overview; }
    QWidget* settingsTab() const { return m_settings; }

private:
    void buildContent();
    void onConnectionState();

    QString m_deviceId;
    DeviceHomeConfigPtr m_config;
    DeviceSession* m_session;
    QStackedWidget* m_stack;
    LoadingPage* m_loading;
    QWidget* m_content = nullptr;
    HomeAppBar* m_bar = nullptr;
    KitTabs* m_tabs = nullptr;
    MeasurementTab* m_overview = nullptr;
    QWidget* m_settings = nullptr;
    std::unique_ptr<ConnectionAnnouncer> m_announcer;
};

// The page of a device, or none for a device whose id cannot name a folder
// (core/path_component.h; that is logged).
QWidget* makeDeviceHomePage(const PageContextPtr& context, const DiscoveredDevice& device);

// Pushes the page of a device over the current page and completes once it has been
// closed. The device list opens devices through it. A device whose id cannot name a
// folder (core/path_component.h) gets no page: that is logged and it completes at once.
QCoro::Task<> openDeviceHomePage(PageContextPtr context, DiscoveredDevice device);
