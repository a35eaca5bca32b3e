/*
 * Runs the device list around one discovery service at a time, whose published lists arrive in
 * onDevices() and reach the page through changed(). A scan starts on page open or from the button;
 * both settle the sources from the preferences or the dialog, then go through
 * configureDiscoveryService() and startService(). start() must come first, as it creates the
 * service the other steps use. Actions on a device hold their own reference to the service, so it
 * outlives a replacement during a wait, and they check that the model still exists before touching
 * its members again.
 */
#include "ui/device_list/logic/device_list_model.h"

#include "app/l10n/app_l10n.h"
#include "core/async/detached.h"
#include "core/error_text.h"
#include "core/log.h"
#include "ui/device_list/logic/device_search.h"
#include "ui/device_list/logic/discovery_preferences.h"

#include <QPointer>

DeviceListModel::DeviceListModel(Deps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

DeviceListModel::~DeviceListModel()
{
    // Disconnected first, so nothing published during dispose() reaches a model that is being
    // destroyed. dispose() is needed because a waiting coroutine may still hold the service and
    // keep it alive.
    QObject::disconnect(m_subscription);
    if (m_service) {
        m_service->dispose();
    }
}

void DeviceListModel::start()
{
    m_sources = ScanSources {};
    // Must exist before the page-open scan, which runs at once up to its first wait and may use
    // m_service directly.
    m_service = m_deps.makeDiscovery(m_sources);
    subscribe();
    runInBackground(startDiscoveryFromPageOpen(), QStringLiteral("Starting the device discovery failed"));
}

void DeviceListModel::subscribe()
{
    m_subscription = connect(m_service.get(), &DeviceListDiscovery::devicesChanged, this, &DeviceListModel::onDevices);
}

void DeviceListModel::onDevices(const QList<DiscoveredDevice>& devices)
{
    m_devices = devices;
    // The service has no signal for the end of a run, so its state is read again with each list.
    m_scanning = m_service && m_service->isRunning();
    emit changed();
}

QList<DiscoveredDevice> DeviceListModel::filteredDevices() const
{
    return filterDevices(m_devices, m_searchText);
}

void DeviceListModel::openSearch()
{
    if (!m_searching) {
        m_searching = true;
        emit changed();
    }
}

void DeviceListModel::closeSearch()
{
    // The text is checked too, because setSearchText() can fill it while the search mode is
    // closed.
    if (m_searching || !m_searchText.isEmpty()) {
        m_searching = false;
        m_searchText.clear();
        emit changed();
    }
}

void DeviceListModel::setSearchText(const QString& text)
{
    if (text != m_searchText) {
        m_searchText = text;
        emit changed();
    }
}

bool DeviceListModel::handleBackNavigation()
{
    if (!m_searching) {
        return false;
    }
    closeSearch();
    return true;
}

void DeviceListModel::configureDiscoveryService(bool cloudPlatform, bool localNetwork, bool wifiHotspot)
{
    // The fields of ScanSources come in another order than the parameters, and as all are bool a
    // mix-up would still compile. A call with (true, false, false) means cloud only and gives
    // {false, false, true}.
    const ScanSources wanted {localNetwork, wifiHotspot, cloudPlatform};
    if (m_service && wanted == m_sources) {
        return;
    }
    // The old service is cut off before it is disposed, so it cannot publish over the list of its
    // successor. The shown devices stay until the new service sends its first list.
    QObject::disconnect(m_subscription);
    if (m_service) {
        m_service->dispose();
    }
    m_service = m_deps.makeDiscovery(wanted);
    subscribe();
    m_sources = wanted;
}

QCoro::Task<> DeviceListModel::startService()
{
    QPointer<DeviceListModel> self(this);
    // Keeps the service alive through the wait, even if m_service is replaced meanwhile.
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    try {
        co_await service->startDiscovery();
    } catch (...) {
        errorLog(QStringLiteral("Starting the device discovery failed: ") + exceptionText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    // Read from m_service and not from the local copy, so the state is that of the current
    // service. It also runs after a failed start, which brings the scan button back in line.
    m_scanning = m_service->isRunning();
    emit changed();
}

QCoro::Task<> DeviceListModel::startDiscoveryFromPageOpen()
{
    QPointer<DeviceListModel> self(this);
    DiscoveryPreferences prefs(*m_deps.preferences);
    // With auto discovery on, the scan starts with the stored sources and no dialog is shown.
    if (prefs.autoDiscovery()) {
        const ScanSources s = prefs.sources(m_deps.signedIn());
        configureDiscoveryService(s.cloudPlatform, s.localNetwork, s.wifiHotspot);
        co_await startService();
        co_return;
    }
    if (m_service->isRunning()) {
        co_return;
    }
    // Without auto discovery the saved devices are still loaded, so the list has content before
    // any scan. A failure is only logged and the dialog still follows.
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    try {
        co_await service->loadSavedDevices();
    } catch (...) {
        debugLog(QStringLiteral("加载保存的设备失败: ") + exceptionText(std::current_exception()));
    }
    if (!self || prefs.notAskStartScan()) {
        co_return;
    }
    const ScanSources s = prefs.sources(m_deps.signedIn());
    // The dialog's last checkbox means "don't show again" here, but auto start in
    // startDiscoveryFromButton(), so lastCheckbox has to be read differently in each.
    ScanDialogRequest request {
        s.cloudPlatform, AppL10n::current().dontShowAgain(), false, s.localNetwork, s.wifiHotspot};
    QCoro::Task<std::optional<ScanDialogResult>> dialog = m_deps.showScanDialog(request);
    const std::optional<ScanDialogResult> result = co_await std::move(dialog);
    if (!self || !result) {
        co_return;
    }
    // Stored before the confirmation is looked at, so ticking the box and then declining also
    // keeps the dialog away next time.
    if (result->lastCheckbox) {
        prefs.setNotAskStartScan();
    }
    if (!result->confirmed) {
        co_return;
    }
    prefs.setLocalNetwork(result->localNetwork);
    // The cloud choice is stored only while signed in, so a scan set up while signed out leaves
    // the earlier choice alone.
    if (m_deps.signedIn()) {
        prefs.setCloudPlatform(result->cloudPlatform);
    }
    configureDiscoveryService(result->cloudPlatform, result->localNetwork, result->wifiHotspot);
    co_await startService();
}

QCoro::Task<> DeviceListModel::onScanButton()
{
    if (m_scanning) {
        m_service->stopDiscovery();
        // Asked again after the stop, since no new list has to arrive to update it.
        m_scanning = m_service->isRunning();
        emit changed();
        co_return;
    }
    co_await startDiscoveryFromButton();
}

QCoro::Task<> DeviceListModel::startDiscoveryFromButton()
{
    QPointer<DeviceListModel> self(this);
    DiscoveryPreferences prefs(*m_deps.preferences);
    const ScanSources s = prefs.sources(m_deps.signedIn());
    ScanDialogRequest request {
        s.cloudPlatform, AppL10n::current().autoStart(), prefs.autoDiscovery(), s.localNetwork, s.wifiHotspot};
    QCoro::Task<std::optional<ScanDialogResult>> dialog = m_deps.showScanDialog(request);
    const std::optional<ScanDialogResult> result = co_await std::move(dialog);
    // Unlike the page-open dialog, declining here leaves all preferences untouched, the checkbox
    // included.
    if (!self || !result || !result->confirmed) {
        co_return;
    }
    prefs.setLocalNetwork(result->localNetwork);
    if (m_deps.signedIn()) {
        prefs.setCloudPlatform(result->cloudPlatform);
    }
    prefs.setAutoDiscovery(result->lastCheckbox);
    configureDiscoveryService(result->cloudPlatform, result->localNetwork, result->wifiHotspot);
    co_await startService();
}

QCoro::Task<> DeviceListModel::connectToDevice(DiscoveredDevice device)
{
    QPointer<DeviceListModel> self(this);
    // Set before the page opens, so the shared client already points at this device; a device
    // without an entity id clears the previous one.
    m_deps.setPlatformEntityId(device.entityUuid);
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    try {
        // A failed pause is logged and does not keep the page from opening. A failure of the page
        // is caught as well, so that the platform source is resumed in either case.
        co_await service->pauseCloudPlatform();
    } catch (...) {
        debugLog(QStringLiteral("Pausing the platform discovery failed: ") + exceptionText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    try {
        QCoro::Task<> page = m_deps.openDevicePage(device);
        co_await std::move(page);
    } catch (...) {
        errorLog(QStringLiteral("Opening the device page failed: ") + exceptionText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    // The service may have been replaced while the page was open, and it is the current one that
    // has to resume.
    service = m_service;
    co_await service->resumeCloudPlatform();
}

QCoro::Task<> DeviceListModel::addDevice(DeviceSaveItem item)
{
    // Without a name the identifier is used with the suffix: "A12" becomes "A12(manual)".
    const QString name = item.name ? *item.name : item.identifier + kManualNameSuffix;
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    QCoro::Task<> save = service->saveDeviceAndUpdate(item.identifier, name, true, item.ip);
    co_await std::move(save);
}

QCoro::Task<DeviceListModel::EditOutcome> DeviceListModel::confirmEditName(
    DiscoveredDevice device, QString shownName, QString text)
{
    QPointer<DeviceListModel> self(this);
    // Trimmed before both checks, so " Cam " against a shown "Cam" counts as unchanged and closes
    // the dialog without any call.
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        m_deps.showToast(AppL10n::current().deviceNameCannotBeEmpty());
        co_return EditOutcome::stay;
    }
    if (name == shownName) {
        co_return EditOutcome::close;
    }
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    std::exception_ptr failure;
    try {
        // The device is renamed first and the store only after that succeeded, so a failed call
        // leaves the saved name alone. If the store fails, the device already has the new name and
        // the dialog stays open for another try.
        QCoro::Task<> rename = m_deps.renameOnDevice(device.entityUuid, name);
        co_await std::move(rename);
        QCoro::Task<> store = service->updateDeviceName(device.id, name);
        co_await std::move(store);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the model gone its callbacks are gone too, so no message is shown.
    if (!self) {
        co_return EditOutcome::close;
    }
    if (failure) {
        m_deps.showToast(AppL10n::current().failed() + QStringLiteral(":") + exceptionText(failure));
        co_return EditOutcome::stay;
    }
    m_deps.showMessage(AppL10n::current().successful());
    co_return EditOutcome::close;
}

QCoro::Task<> DeviceListModel::toggleDevicePin(DiscoveredDevice device)
{
    QPointer<DeviceListModel> self(this);
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    std::exception_ptr failure;
    try {
        // A device counts as pinned when it has a pin time, so the wanted state is the opposite of
        // that. The new order reaches the page through the service's next list.
        QCoro::Task<> pin = service->updateDevicePin(device.id, !device.pinTime.has_value());
        co_await std::move(pin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        errorLog(QStringLiteral("Pinning the device failed: ") + exceptionText(failure));
        if (self) {
            m_deps.showToast(AppL10n::current().failed() + QStringLiteral(":") + exceptionText(failure));
        }
    }
}

QCoro::Task<> DeviceListModel::deleteDevice(DiscoveredDevice device)
{
    QPointer<DeviceListModel> self(this);
    std::shared_ptr<DeviceListDiscovery> service = m_service;
    try {
        QCoro::Task<> remove = service->removeDevice(device.id);
        co_await std::move(remove);
    } catch (...) {
        errorLog(QStringLiteral("Removing the saved device failed: ") + exceptionText(std::current_exception()));
        co_return;
    }
    if (self) {
        // `device` is a copy, so its name is still at hand after the entry has left the list.
        m_deps.showMessage(AppL10n::current().deletedDevice(deviceDisplayName(device)));
    }
}
