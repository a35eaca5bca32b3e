#pragma once

#include "model/discovered_device.h"
#include "ui/device_list/logic/device_list_discovery.h"
#include "ui/device_list/logic/device_save_item.h"
#include "ui/device_list/logic/scan_dialog_model.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;

// What the device list page does, without its widgets: it owns one discovery service,
// keeps the published list, the scanning and search state, starts scans by the stored
// choice of sources or through the scan dialog, and runs the actions on one device.
// The page supplies the dialogs, messages and navigation through Deps. Every step
// ends when the model was destroyed during one of its waits.
class DeviceListModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        DeviceListDiscoveryFactory makeDiscovery;
        PreferenceStore* preferences = nullptr;
        std::function<bool()> signedIn;

        // The scan dialog; none when the page went away meanwhile.
        std::function<QCoro::Task<std::optional<ScanDialogResult>>(ScanDialogRequest)> showScanDialog;
        // A success message (3 s) and a short notice or failure (toast).
        std::function<void(const QString&)> showMessage;
        std::function<void(const QString&)> showToast;
        // Sets the platform entity id of the shared device client (none clears it).
        std::function<void(const std::optional<QString>&)> setPlatformEntityId;
        // Pushes the device page and completes when it has been closed.
        std::function<QCoro::Task<>(DiscoveredDevice)> openDevicePage;
        // Renames the device through a client of its own over the platform route.
        std::function<QCoro::Task<>(std::optional<QString> entityUuid, QString name)> renameOnDevice;
    };

    static inline const QString kManualNameSuffix = QStringLiteral("(manual)");

    explicit DeviceListModel(Deps deps, QObject* parent = nullptr);
    ~DeviceListModel() override;

    // Builds the first service (local network and cloud platform) and starts the
    // page-open scan without waiting for it.
    void start();

    const QList<DiscoveredDevice>& devices() const { return m_devices; }
    QList<DiscoveredDevice> filteredDevices() const;
    bool scanning() const { return m_scanning; }
    bool searching() const { return m_searching; }
    const QString& searchText() const { return m_searchText; }
    const ScanSources& sources() const { return m_sources; }
    DeviceListDiscovery* service() const { return m_service.get(); }

    void openSearch();
    void closeSearch();
    void setSearchText(const QString& text);
    // A back navigation: closes the search mode and returns true while it is open.
    bool handleBackNavigation();

    QCoro::Task<> startDiscoveryFromPageOpen();
    // The app bar's scan button: stops a running scan, else asks and starts one.
    QCoro::Task<> onScanButton();
    QCoro::Task<> startDiscoveryFromButton();
    // Keeps the service when the flags are its own, else replaces it.
    void configureDiscoveryService(bool cloudPlatform, bool localNetwork, bool wifiHotspot);

    QCoro::Task<> connectToDevice(DiscoveredDevice device);
    // The add form's handler; fails with the store's error.
    QCoro::Task<> addDevice(DeviceSaveItem item);

    enum class EditOutcome { close, stay };
    // Confirm of the rename dialog, pre-filled with `shownName`.
    QCoro::Task<EditOutcome> confirmEditName(DiscoveredDevice device, QString shownName, QString text);
    QCoro::Task<> toggleDevicePin(DiscoveredDevice device);
    QCoro::Task<> deleteDevice(DiscoveredDevice device);

signals:
    void changed();

private:
    void subscribe();
    void onDevices(const QList<DiscoveredDevice>& devices);
    QCoro::Task<> startService();

    Deps m_deps;
    std::shared_ptr<DeviceListDiscovery> m_service;
    QMetaObject::Connection m_subscription;
    QList<DiscoveredDevice> m_devices;
    bool m_scanning = false;
    bool m_searching = false;
    QString m_searchText;
    ScanSources m_sources;
};
