/*
 * Drives the firmware page: it finds the device's platform id and profile, lists that profile's
 * firmware packages, follows the update's telemetry, assigns a chosen package and sends the
 * restart command. start() must come first, as it sets the ids that the list, the subscription and
 * the update depend on. Telemetry updates pass through the status tracker, which decides whether
 * to redraw, report an error or ask for a restart. The flows suspend while they wait, so they
 * check guarded pointers before touching the controller again.
 */
#include "ui/device_settings/logic/ota_controller.h"

#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"
#include "device/wy_api_client.h"
#include "platform/device_service.h"
#include "platform/entity_id.h"
#include "platform/ota_package_service.h"
#include "platform/tb_client_service.h"
#include "platform/telemetry_websocket_service.h"
#include "platform/thingsboard_client.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"

#include <nlohmann/json.hpp>

namespace {

using brenmor_client::TbClientService;

// A bound on the pages of one firmware listing (a platform that always says there is
// more would otherwise be asked for ever).
constexpr int kMaxFirmwarePages = 500;

} // namespace

// The status tracker reads m_links, not the parameter, which has been moved from by then. This
// needs m_links to be declared before m_status, because members are initialised in the order of
// their declaration.
OtaController::OtaController(Links links, QObject* parent)
    : QObject(parent)
    , m_links(std::move(links))
    , m_status(m_links.pageOpenMs)
{
}

OtaController::~OtaController()
{
    if (m_subscription) {
        // Disconnected first, so that nothing emitted while unsubscribing reaches an object that
        // is being destroyed.
        QObject::disconnect(m_subscription.get(), nullptr, this, nullptr);
        m_subscription->unsubscribe();
    }
}

void OtaController::say(Notice notice, NoticeKind kind, const QString& detail)
{
    // The parameter has the same name as the signal and hides it, hence the explicit this.
    emit this->notice(notice, kind, detail);
}

QCoro::Task<> OtaController::start()
{
    return m_calls.run([&] { return startInScope(); });
}

QCoro::Task<> OtaController::startInScope()
{
    // The controller may be deleted during a wait. This pointer then turns null, and it is tested
    // after each wait before a member is used.
    QPointer<OtaController> self(this);
    const QPointer<TbClientService> platform = m_links.platform;
    try {
        QCoro::Task<std::optional<Device>> read
            = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(m_links.deviceId);
        const std::optional<Device> saved = co_await std::move(read);
        if (!self) {
            co_return;
        }
        // An unsaved device, one without a platform id and one whose id is blank all end up as the
        // empty text. Updates are then unavailable, without a notice.
        const QString platformId = saved && saved->entityUuid ? saved->entityUuid->trimmed() : QString();
        if (platformId.isEmpty()) {
            m_cloudDeviceId.reset();
            m_profileId.reset();
            m_available = false;
        } else if (!platform || !platform->authenticated()) {
            // Without a login the device id is still kept, but there is no profile to list
            // firmware for.
            m_cloudDeviceId = platformId;
            m_profileId.reset();
            m_available = false;
        } else {
            m_cloudDeviceId = platformId;
            QCoro::Task<std::optional<brenmor_client::Device>> getDevice
                = platform->client().getDeviceService().getDevice(platformId);
            const std::optional<brenmor_client::Device> device = co_await std::move(getDevice);
            if (!self) {
                co_return;
            }
            const QString profileId = device ? device->deviceProfileId.id().trimmed() : QString();
            if (profileId.isEmpty()) {
                m_profileId.reset();
                m_available = false;
            } else {
                m_profileId = profileId;
                m_available = true;
                // Subscribed before the list is read, so progress can already arrive while the
                // pages load.
                subscribe();
                // A failed list is caught here and not by the outer handler, which would mark
                // updates unavailable. The subscription and the availability stay as they are.
                try {
                    QCoro::Task<> list = loadFirmwareList();
                    co_await std::move(list);
                } catch (...) {
                    const QString error = exceptionText(std::current_exception());
                    debugLog(QStringLiteral("加载 OTA 固件列表失败: ") + error);
                    if (self) {
                        say(Notice::listFailed, NoticeKind::failure, error);
                    }
                }
            }
        }
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        debugLog(QStringLiteral("OTA 页面初始化失败: ") + error);
        if (self) {
            m_available = false;
            say(Notice::loadFailed, NoticeKind::failure, error);
        }
    }
    // Success, a missing id and a failure all meet here, so loading ends in each case. The early
    // returns above are taken only when the controller is gone.
    if (self) {
        m_loading = false;
        emit changed();
    }
}

QCoro::Task<> OtaController::loadFirmwareList()
{
    if (!m_profileId || m_profileId->isEmpty() || !m_links.platform) {
        co_return;
    }
    QPointer<OtaController> self(this);
    // From here to the end of the loop only locals are used, as the controller may disappear while
    // a page is being read.
    const QPointer<TbClientService> platform = m_links.platform;
    const QString profileId = *m_profileId;
    QList<ota::FirmwareOption> options;
    brenmor_client::PageLink link;
    link.pageSize = 20;
    link.page = 0;
    link.sortOrder = brenmor_client::SortOrder {QStringLiteral("createdTime"), brenmor_client::Direction::DESC};
    // With 45 packages the pages hold 20, 20 and 5, and the third one reports no next page. The
    // bound of 500 pages allows up to 10000 packages at this page size.
    for (; link.page < kMaxFirmwarePages; ++link.page) {
        // The service may have gone during the previous page. The list shown before is then left
        // alone.
        if (!platform) {
            co_return;
        }
        QCoro::Task<brenmor_client::PageData<brenmor_client::OtaPackageInfo>> read
            = platform->client().getOtaPackageService().getOtaPackagesByDeviceProfileId(profileId, link);
        const brenmor_client::PageData<brenmor_client::OtaPackageInfo> page = co_await std::move(read);
        options += ota::firmwareOptions(page.data);
        if (!page.hasNext) {
            break;
        }
    }
    // The list is replaced in one go after the last page. An exception on the way leaves the old
    // one in place.
    if (self) {
        m_options = options;
        emit changed();
    }
}

void OtaController::subscribe()
{
    if (!m_cloudDeviceId || m_cloudDeviceId->isEmpty() || !m_links.platform) {
        return;
    }
    // A repeated call replaces the earlier subscription, which is disconnected first so that its
    // updates are not handled alongside the new ones.
    if (m_subscription) {
        QObject::disconnect(m_subscription.get(), nullptr, this, nullptr);
        m_subscription->unsubscribe();
        m_subscription.reset();
    }
    auto subscriber = brenmor_client::TelemetrySubscriber::createEntityAttributesSubscription(
        QStringLiteral("LATEST_TELEMETRY"), brenmor_client::DeviceId(*m_cloudDeviceId),
        {QStringLiteral("fw_state"), QStringLiteral("fwDownloadProgress")},
        m_links.platform->client().getTelemetryService());
    // The signals are connected before subscribe() is called, so an update that comes at once is
    // not missed.
    connect(subscriber.get(), &brenmor_client::TelemetrySubscriber::dataStream, this,
        [this](const brenmor_client::SubscriptionUpdate& update) { onUpdate(update); });
    connect(subscriber.get(), &brenmor_client::TelemetrySubscriber::dataStreamError, this,
        [this](const QString& error) { say(Notice::subscribeFailed, NoticeKind::failure, error); });
    connect(subscriber.get(), &brenmor_client::TelemetrySubscriber::reconnectStream, this,
        [this] { say(Notice::reconnected, NoticeKind::info); });
    m_subscription = std::move(subscriber);
    m_subscription->subscribe();
}

void OtaController::onUpdate(const brenmor_client::SubscriptionUpdate& update)
{
    const ota::StatusTracker::Outcome outcome = m_status.apply(update);
    if (outcome.error) {
        say(Notice::subscriptionFailed, NoticeKind::failure, *outcome.error);
        // An update that carries an error neither redraws the page nor asks for a restart.
        return;
    }
    if (outcome.changed) {
        emit changed();
    }
    if (outcome.restartPrompt) {
        emit restartPrompt();
    }
}

int OtaController::pickerRow() const
{
    for (int i = 0; i < m_options.size(); ++i) {
        // Without a choice, or when the chosen package is no longer listed, no row matches and the
        // result is -1.
        if (m_selectedId && m_options[i].id == *m_selectedId) {
            return i;
        }
    }
    return -1;
}

bool OtaController::selectedIsDowngrade() const
{
    for (const ota::FirmwareOption& option : m_options) {
        if (m_selectedId && option.id == *m_selectedId) {
            // The version comes from the list, so a chosen package that is not in it never counts
            // as a downgrade.
            return ota::isDowngrade(option.version, m_links.currentFwVersion);
        }
    }
    return false;
}

void OtaController::choose(int row)
{
    if (row < 0 || row >= m_options.size()) {
        return;
    }
    // The id is stored, not the row, so the choice survives a reload that moves the rows. The
    // label is kept with it and needs no lookup.
    m_selectedId = m_options[row].id;
    m_selectedLabel = m_options[row].label();
    emit changed();
}

QCoro::Task<> OtaController::startUpdate()
{
    // Outside the page's scope: the assignment runs to its end (see below).
    return CallScope::Ref().run([&] { return startUpdateInScope(); });
}

QCoro::Task<> OtaController::startUpdateInScope()
{
    // m_updating is set before the first wait below, so a second start during a running one
    // returns here without a notice.
    if (m_updating || !m_cloudDeviceId || m_cloudDeviceId->isEmpty() || !m_selectedId) {
        co_return;
    }
    // Once begun, the assignment runs to its end on the platform even when the page
    // closes meanwhile; only what the page shows depends on it still being there.
    QPointer<OtaController> self(this);
    // Copied now because the members cannot be read once the page is closed. It also fixes the
    // package: another row chosen during the pause does not change what is assigned.
    const QPointer<TbClientService> platform = m_links.platform;
    const QString deviceId = *m_cloudDeviceId;
    const QString firmwareId = *m_selectedId;
    const auto pause = m_links.resetPause;
    m_updating = true;
    emit changed();
    say(Notice::resetting, NoticeKind::info);
    try {
        co_await sleepAtLeast(static_cast<int>(pause.count()));
        // The service may have gone during the pause. The exception goes to the handler below,
        // which reports a failed start.
        if (!platform) {
            throw std::runtime_error("the platform login service is gone");
        }
        QCoro::Task<std::optional<brenmor_client::Device>> getDevice
            = platform->client().getDeviceService().getDevice(deviceId);
        std::optional<brenmor_client::Device> device = co_await std::move(getDevice);
        // A device the platform does not return is no exception, so it gets a notice of its own
        // and nothing is saved.
        if (!device) {
            if (self) {
                say(Notice::readDeviceFailed, NoticeKind::failure);
            }
        } else {
            if (!platform) {
                throw std::runtime_error("the platform login service is gone");
            }
            // Only the firmware id is changed in the device just read. The whole record is then
            // saved, so its other fields go back as they came.
            device->firmwareId = brenmor_client::OtaPackageId(firmwareId);
            QCoro::Task<brenmor_client::Device> save = platform->client().getDeviceService().saveDevice(*device);
            co_await std::move(save);
            if (self) {
                // This says that the platform took the assignment. The progress of the update
                // itself arrives later through onUpdate.
                say(Notice::starting, NoticeKind::success);
            }
        }
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        debugLog(QStringLiteral("下发 OTA 升级失败: ") + error);
        if (self) {
            say(Notice::startFailed, NoticeKind::failure, error);
        }
    }
    if (self) {
        // Cleared after success and failure alike, otherwise the guard at the top would refuse
        // each later start.
        m_updating = false;
        emit changed();
    }
}

QCoro::Task<> OtaController::sendRestart()
{
    return m_calls.run([&] { return sendRestartInScope(); });
}

QCoro::Task<> OtaController::sendRestartInScope()
{
    QPointer<OtaController> self(this);
    Json params = Json::object();
    params["wyRebootDuration"] = 10;
    Json envelope = WyApiClient::envelope(QStringLiteral("wyReboot"), params);
    // These two fields sit beside the method and its parameters in the envelope, not among the
    // parameters.
    envelope["timeout"] = 5000;
    envelope["persistent"] = false;
    try {
        QCoro::Task<DeviceHttpResponse> call = m_links.api->postRpc(envelope);
        const DeviceHttpResponse response = co_await std::move(call);
        if (!self) {
            co_return;
        }
        // A reply that is not accepted gives a notice without detail, while an exception from the
        // call gives a different one with its text.
        if (ota::restartAccepted(response.body())) {
            say(Notice::restartSent, NoticeKind::success, ota::restartMessage(response.body()).value_or(QString()));
        } else {
            say(Notice::sendFailed, NoticeKind::failure);
        }
    } catch (...) {
        if (self) {
            say(Notice::sendFailedError, NoticeKind::failure, exceptionText(std::current_exception()));
        }
    }
}
