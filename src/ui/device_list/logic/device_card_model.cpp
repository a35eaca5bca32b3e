/*
 * Keeps the live state behind one device card, and holds the helpers for its focal lengths, badge
 * colour, platform check and local data removal. start() sets off three independent sources: the
 * network probe, the platform's active flag and the saved calibrations. Each one emits changed()
 * only when its value really differs. setDevice() takes a republished device and restarts the
 * probe or the platform check only when the data it depends on has changed.
 */
#include "ui/device_list/logic/device_card_model.h"

#include "core/async/detached.h"
#include "core/error_text.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/path_component.h"
#include "platform/attribute_service.h"
#include "platform/entity_id.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "storage/database_worker.h"
#include "storage/device_local_data.h"
#include "storage/wy_device_repository.h"

#include <QColor>
#include <QCoroFuture>
#include <QDir>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

QList<std::int64_t> focalLengthsOf(const Device& device)
{
    QList<std::int64_t> lengths;
    if (!device.attributes || !device.attributes->cameraFactoryCalibrations) {
        return lengths;
    }
    QList<FactoryCalibrationRef> calibrations = *device.attributes->cameraFactoryCalibrations;
    // Null entries go first, since the sort and the loop below dereference each one.
    calibrations.removeAll(nullptr);
    // Stable, so calibrations that share a camera id keep their stored order: camera ids 2, 0, 2
    // with lengths 16, 8, 25 give 8, 16, 25.
    std::stable_sort(calibrations.begin(), calibrations.end(),
        [](const FactoryCalibrationRef& a, const FactoryCalibrationRef& b) { return a->cameraId < b->cameraId; });
    for (const FactoryCalibrationRef& c : calibrations) {
        lengths.append(c->focalLength);
    }
    return lengths;
}

QString focalLengthText(const QList<std::int64_t>& focalLengths)
{
    QStringList parts;
    for (std::int64_t length : focalLengths) {
        parts.append(QString::number(length) + QStringLiteral("mm"));
    }
    return parts.join(QLatin1Char(' '));
}

QColor deviceBadgeColor(const QString& deviceId)
{
    // FNV-1a over the UTF-8 bytes: the same colour for an id in every run.
    quint32 hash = 2166136261u;
    // The xor comes before the multiplication, and the product wraps at 32 bits as part of the
    // hash. The cast matters for non-ASCII ids: where char is signed, a byte above 0x7F would be
    // sign-extended and change the upper bits, and so the colour. An empty id keeps the start
    // value 0x811C9DC5, which gives red 0x1C, green 0x9D and blue 0xC5.
    for (const char byte : deviceId.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return QColor::fromRgb((hash >> 16) & 0xFF, (hash >> 8) & 0xFF, hash & 0xFF);
}

PlatformActiveCheck platformActiveCheck()
{
    // The client is looked up on each call, so one check object follows later sign-ins and
    // sign-outs. Being signed out throws, which keeps "unknown" apart from "inactive".
    return [](QString entityUuid) -> QCoro::Task<bool> {
        brenmor_client::TbClientService& login = brenmor_client::TbClientService::instance();
        if (!login.authenticated()) {
            throw std::runtime_error("not signed in to the platform");
        }
        brenmor_client::AttributeService& attributes = login.client().getAttributeService();
        const brenmor_client::EntityId entity
            = brenmor_client::EntityId::fromTypeAndUuid(brenmor_client::EntityType::DEVICE, entityUuid);
        const QStringList keys {QStringLiteral("active")};
        QCoro::Task<std::vector<brenmor_client::AttributeKvEntry>> query
            = attributes.getAttributesByScope(entity, QStringLiteral("SERVER_SCOPE"), keys);
        const std::vector<brenmor_client::AttributeKvEntry> entries = co_await std::move(query);
        // One key was asked for, so the first entry is the answer; a device without the attribute
        // counts as inactive.
        co_return !entries.empty() && entries.front().getBooleanValue();
    };
}

namespace {

// A folder that does not exist is no error. On a failure part of the content may already be gone,
// since removeRecursively() carries on past what it cannot delete.
void removeFolder(const QString& path)
{
    QDir dir(path);
    if (dir.exists() && !dir.removeRecursively()) {
        throw std::runtime_error(("could not remove " + path).toStdString());
    }
}

} // namespace

QCoro::Task<> deleteDeviceData(QString deviceId)
{
    // Checked before the id becomes part of any path, because whole folders are removed below.
    checkPathComponent(deviceId);
    const QString images = getImagePath(deviceId);
    // Both at once; the pictures are removed off the UI thread (there may be many).
    QCoro::Task<> databases = DeviceLocalData(DatabaseWorker::instance()).deleteDatabases(deviceId);
    QFuture<void> pictures = QtConcurrent::run(removeFolder, images);
    // Both jobs are waited for even when the first one fails, so no removal is still running when
    // the caller hears of the failure. If both fail, the databases' error is the one thrown.
    std::exception_ptr failure;
    try {
        co_await std::move(databases);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await pictures;
        pictures.waitForFinished(); // rethrows the folder's failure
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The probe is built from m_deps, because the parameter has been moved from by then. This relies
// on m_deps being declared before m_probe in the class.
DeviceCardModel::DeviceCardModel(DiscoveredDevice device, Deps deps, QObject* parent)
    : QObject(parent)
    , m_device(std::move(device))
    , m_deps(std::move(deps))
    , m_probe(m_deps.network, m_deps.timing)
{
    connect(&m_probe, &ReachabilityProbe::probed, this, [this](bool reachable) {
        if (reachable != m_available) {
            m_available = reachable;
            emit changed();
        }
    });
}

void DeviceCardModel::start()
{
    startConnectivityLoop();
    runInBackground(checkOnline(), QStringLiteral("Checking the device on the platform failed"));
    runInBackground(loadFocalLengths(), QStringLiteral("Reading the saved device failed"));
}

void DeviceCardModel::startConnectivityLoop()
{
    m_probe.start(probeUrl(m_device), m_device.id);
}

void DeviceCardModel::setDevice(const DiscoveredDevice& device)
{
    // The new device is stored first, since the restarts below read m_device.
    const DiscoveredDevice old = std::exchange(m_device, device);
    bool redraw = old != device;
    // An answer from the old address says nothing about the new one, so the card counts as
    // unreachable until the new loop has a result.
    if (old.ipAddress != device.ipAddress || old.port != device.port || old.id != device.id) {
        m_available = false;
        redraw = true;
        startConnectivityLoop();
    }
    if (old.entityUuid != device.entityUuid) {
        m_online = false;
        redraw = true;
        runInBackground(checkOnline(), QStringLiteral("Checking the device on the platform failed"));
    }
    if (redraw) {
        emit changed();
    }
}

QCoro::Task<> DeviceCardModel::checkOnline()
{
    // The pointer and the entity id are taken before the wait, during which the card may be
    // destroyed or given another device.
    QPointer<DeviceCardModel> self(this);
    const std::optional<QString> entity = m_device.entityUuid;
    // Stays empty when the check fails or cannot be made; m_online then keeps its last value.
    std::optional<bool> active;
    try {
        if (!entity || entity->isEmpty()) {
            throw std::runtime_error("the device has no platform entity id");
        }
        if (!m_deps.checkActive) {
            throw std::runtime_error("the platform client is not set up");
        }
        QCoro::Task<bool> check = m_deps.checkActive(*entity);
        active = co_await std::move(check);
    } catch (...) {
        traceLog(QStringLiteral("查询设备在线状态失败：") + exceptionText(std::current_exception()));
    }
    // A check of an entity id that has since changed is dropped.
    if (!self || !active || m_device.entityUuid != entity) {
        co_return;
    }
    if (*active != m_online) {
        m_online = *active;
        emit changed();
    }
}

// Shows the calibrations stored in the database. A device that was never saved has no record, and
// the list stays as it is.
QCoro::Task<> DeviceCardModel::loadFocalLengths()
{
    QPointer<DeviceCardModel> self(this);
    QCoro::Task<std::optional<Device>> read
        = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(m_device.id);
    const std::optional<Device> saved = co_await std::move(read);
    if (!self || !saved) {
        co_return;
    }
    const QList<std::int64_t> lengths = focalLengthsOf(*saved);
    if (lengths != m_focalLengths) {
        m_focalLengths = lengths;
        emit changed();
    }
}
