#pragma once

#include "core/async/call_scope.h"
#include "platform/telemetry_ws_messages.h"
#include "ui/device_settings/logic/ota_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class WyApiClient;

namespace brenmor_client {
class TbClientService;
class TelemetrySubscriber;
} // namespace brenmor_client

// The firmware update page's flows without widgets: finding the device and its profile
// on the platform, listing the profile's firmware packages, following "fw_state" live,
// assigning the chosen package and sending the restart afterwards.
//
// It is made once per page. An answer that arrives after the page (and with it this
// object) is gone changes nothing and shows nothing; an assignment already under way
// still completes on the platform.
class OtaController : public QObject {
    Q_OBJECT
public:
    struct Links {
        WyApiClient* api = nullptr; // required
        QPointer<brenmor_client::TbClientService> platform; // none: never signed in
        QString deviceId; // the local device id of the open device
        QString currentFwVersion;
        QString deviceName;
        std::int64_t pageOpenMs = 0;
        // The pause between "Resetting update..." and the assignment.
        std::chrono::milliseconds resetPause {2000};
    };

    // What the page shows as a toast.
    enum class NoticeKind { info, success, failure };
    enum class Notice {
        loadFailed, // Failed to load OTA data: + error
        listFailed, // Failed to load firmware list: + error
        subscribeFailed, // Failed to subscribe to OTA status: + error
        subscriptionFailed, // Subscription failed: + message
        reconnected,
        resetting,
        readDeviceFailed,
        starting,
        startFailed, // + error
        restartSent, // + the device's message, or the default text
        sendFailed,
        sendFailedError, // + error
    };

    OtaController(Links links, QObject* parent = nullptr);
    ~OtaController() override;

    bool loading() const { return m_loading; }
    bool otaAvailable() const { return m_available; }
    const std::optional<QString>& cloudDeviceId() const { return m_cloudDeviceId; }
    const std::optional<QString>& deviceProfileId() const { return m_profileId; }
    const QList<ota::FirmwareOption>& options() const { return m_options; }
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    const QString& selectedLabel() const { return m_selectedLabel; }
    bool updating() const { return m_updating; }
    const ota::StatusTracker& status() const { return m_status; }
    const QString& currentFwVersion() const { return m_links.currentFwVersion; }
    const QString& deviceName() const { return m_links.deviceName; }

    // The start sequence: the saved device's platform id, the platform device and its
    // profile, then the subscription and the firmware list.
    QCoro::Task<> start();
    // The picker's marked row: the selected option; -1 while none is selected (nothing
    // is marked as chosen that the field does not show).
    int pickerRow() const;
    // Whether the selected firmware is older than the one the device runs.
    bool selectedIsDowngrade() const;
    // Takes the chosen row; an unreadable or out-of-range row changes nothing.
    void choose(int row);
    // Assigns the selected firmware (after the pause); nothing while one is being sent.
    QCoro::Task<> startUpdate();
    // Sends the restart the page offers after "UPDATED".
    QCoro::Task<> sendRestart();

    // The subscription's updates (also for tests).
    void onUpdate(const brenmor_client::SubscriptionUpdate& update);

signals:
    void changed();
    void notice(OtaController::Notice notice, OtaController::NoticeKind kind, const QString& detail);
    void restartPrompt();

private:
    // The bodies of the flows above; the reads and the restart run in the controller's
    // call scope and end with it (with its page), the update runs on.
    QCoro::Task<> startInScope();
    QCoro::Task<> startUpdateInScope();
    QCoro::Task<> sendRestartInScope();
    QCoro::Task<> loadFirmwareList();
    void subscribe();
    void say(Notice notice, NoticeKind kind, const QString& detail = {});

    Links m_links;
    bool m_loading = true;
    bool m_available = false;
    bool m_updating = false;
    std::optional<QString> m_cloudDeviceId;
    std::optional<QString> m_profileId;
    QList<ota::FirmwareOption> m_options;
    std::optional<QString> m_selectedId;
    QString m_selectedLabel;
    ota::StatusTracker m_status;
    std::shared_ptr<brenmor_client::TelemetrySubscriber> m_subscription;
    CallScope m_calls;
};
