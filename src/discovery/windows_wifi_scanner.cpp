/*
 * Opens one WLAN service handle for the scanner's lifetime and turns the service's scan
 * notifications into scannedResults. A notification arrives on a thread of the service and is
 * posted through the relay to the scanner's thread, where deliver reads the access points of the
 * adapters and emits them as one list. startScan only triggers scans, so its results take this
 * path too, like those of other programs' scans. A null handle, left when the service could not be
 * opened, makes the scan methods return early.
 */
#if defined(_WIN32)

#include "discovery/windows_wifi_scanner.h"

#include "core/log.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <mutex>

// clang-format off
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wlanapi.h>
// clang-format on

namespace {

// Hands the WLAN service's notifications (on its own threads) to the scanner on
// the UI thread. The scanner clears `target` before it goes away; the service's
// callbacks hold the lock while they post.
struct NotificationRelay {
    std::mutex mutex;
    QObject* target = nullptr;
    std::function<void()> onScanDone; // runs on the target's thread
};

void WINAPI onWlanNotification(PWLAN_NOTIFICATION_DATA data, PVOID context)
{
    if (!data || !context || data->NotificationSource != WLAN_NOTIFICATION_SOURCE_ACM) {
        return;
    }
    if (data->NotificationCode != static_cast<DWORD>(wlan_notification_acm_scan_complete)
        && data->NotificationCode != static_cast<DWORD>(wlan_notification_acm_scan_list_refresh)) {
        return;
    }
    auto* relay = static_cast<NotificationRelay*>(context);
    std::lock_guard<std::mutex> lock(relay->mutex);
    // The check and the post happen under one lock, so the destructor cannot clear the target
    // between them. The queued connection moves the work to the target's thread, and Qt drops a
    // call that is still queued when the scanner is destroyed.
    if (relay->target) {
        QMetaObject::invokeMethod(relay->target, relay->onScanDone, Qt::QueuedConnection);
    }
}

// Each byte becomes two lower-case hex digits, padded with a zero: 02 1A 00 0B FF 07 gives
// "02:1a:00:0b:ff:07".
QString bssidText(const DOT11_MAC_ADDRESS& mac)
{
    return QStringLiteral("%1:%2:%3:%4:%5:%6")
        .arg(static_cast<uint>(mac[0]), 2, 16, QLatin1Char('0'))
        .arg(static_cast<uint>(mac[1]), 2, 16, QLatin1Char('0'))
        .arg(static_cast<uint>(mac[2]), 2, 16, QLatin1Char('0'))
        .arg(static_cast<uint>(mac[3]), 2, 16, QLatin1Char('0'))
        .arg(static_cast<uint>(mac[4]), 2, 16, QLatin1Char('0'))
        .arg(static_cast<uint>(mac[5]), 2, 16, QLatin1Char('0'));
}

class WindowsWifiScanner final : public WifiScanner {
public:
    WindowsWifiScanner()
    {
        DWORD negotiated = 0;
        if (WlanOpenHandle(2, nullptr, &negotiated, &m_handle) != ERROR_SUCCESS) {
            m_handle = nullptr;
            return;
        }
        m_relay = std::make_unique<NotificationRelay>();
        // The target and onScanDone are set before the registration, because a notification may
        // come as soon as it succeeds and the callback reads both.
        m_relay->target = this;
        m_relay->onScanDone = [this] { deliver(); };
        m_registered = WlanRegisterNotification(m_handle, WLAN_NOTIFICATION_SOURCE_ACM, TRUE, &onWlanNotification,
                           m_relay.get(), nullptr, nullptr)
            == ERROR_SUCCESS;
    }

    ~WindowsWifiScanner() override
    {
        // Taking the lock waits for a callback that is posting right now; later ones find the
        // target null and do nothing.
        if (m_relay) {
            std::lock_guard<std::mutex> lock(m_relay->mutex);
            m_relay->target = nullptr;
        }
        if (m_handle) {
            if (m_registered) {
                // No callback posts any more (`target` is cleared); the relay itself is
                // freed only after the handle is closed and no notification can come.
                WlanRegisterNotification(
                    m_handle, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr, nullptr);
            }
            WlanCloseHandle(m_handle, nullptr);
        }
    }

    QCoro::Task<CanStartScan> canStartScan(bool askPermissions) override
    {
        // Windows shows its own location prompt where it needs one; a refusal shows
        // up as an access error of the calls below.
        Q_UNUSED(askPermissions);
        if (!m_handle) {
            co_return CanStartScan::notSupported;
        }
        PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
        const DWORD result = WlanEnumInterfaces(m_handle, nullptr, &interfaces);
        if (result == ERROR_ACCESS_DENIED) {
            co_return CanStartScan::noPermission;
        }
        if (result != ERROR_SUCCESS || !interfaces) {
            co_return CanStartScan::failed;
        }
        // The count is read before the list is freed. The service allocates the list, and the
        // caller must release it with WlanFreeMemory.
        const bool any = interfaces->dwNumberOfItems > 0;
        WlanFreeMemory(interfaces);
        co_return any ? CanStartScan::yes : CanStartScan::noWifiDevice;
    }

    QCoro::Task<bool> startScan() override
    {
        if (!m_handle) {
            co_return false;
        }
        PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
        if (WlanEnumInterfaces(m_handle, nullptr, &interfaces) != ERROR_SUCCESS || !interfaces) {
            co_return false;
        }
        bool requested = false;
        for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
            const DWORD result
                = WlanScan(m_handle, &interfaces->InterfaceInfo[i].InterfaceGuid, nullptr, nullptr, nullptr);
            // WlanScan has already run for this adapter when the results are combined, so an
            // earlier success does not stop later requests. A failure followed by a success gives
            // true.
            requested = requested || result == ERROR_SUCCESS;
        }
        WlanFreeMemory(interfaces);
        co_return requested;
    }

private:
    // Reads the lists the service already holds, without a new scan. An adapter whose list cannot
    // be read is skipped, and the signal then carries the points of the others, or an empty list.
    void deliver()
    {
        if (!m_handle) {
            return;
        }
        PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
        if (WlanEnumInterfaces(m_handle, nullptr, &interfaces) != ERROR_SUCCESS || !interfaces) {
            return;
        }
        QList<WifiAccessPoint> points;
        for (DWORD i = 0; i < interfaces->dwNumberOfItems; ++i) {
            PWLAN_BSS_LIST list = nullptr;
            // The null SSID asks for the entries of all networks rather than of one.
            if (WlanGetNetworkBssList(m_handle, &interfaces->InterfaceInfo[i].InterfaceGuid, nullptr,
                    dot11_BSS_type_any, FALSE, nullptr, &list)
                    != ERROR_SUCCESS
                || !list) {
                continue;
            }
            for (DWORD j = 0; j < list->dwNumberOfItems; ++j) {
                const WLAN_BSS_ENTRY& entry = list->wlanBssEntries[j];
                const ULONG maxLength = static_cast<ULONG>(DOT11_SSID_MAX_LENGTH);
                // The SSID is not null-terminated, so its length decides how much is read. A
                // stated length of 40 is cut to the 32 bytes of the array.
                const ULONG length = entry.dot11Ssid.uSSIDLength <= maxLength ? entry.dot11Ssid.uSSIDLength : maxLength;
                WifiAccessPoint ap;
                ap.ssid = QString::fromUtf8(
                    reinterpret_cast<const char*>(entry.dot11Ssid.ucSSID), static_cast<qsizetype>(length));
                ap.bssid = bssidText(entry.dot11Bssid);
                ap.signalLevel = static_cast<int>(entry.uLinkQuality);
                ap.frequency = static_cast<int>(entry.ulChCenterFrequency / 1000); // kHz to MHz
                points.append(ap);
            }
            WlanFreeMemory(list);
        }
        WlanFreeMemory(interfaces);
        emit scannedResults(points);
    }

    HANDLE m_handle = nullptr;
    bool m_registered = false;
    std::unique_ptr<NotificationRelay> m_relay;
};

} // namespace

std::shared_ptr<WifiScanner> createWindowsWifiScanner()
{
    return std::make_shared<WindowsWifiScanner>();
}

#endif
