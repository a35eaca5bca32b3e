/*
 * Runs the loading, storing and removing behind the fusion list and the fusion editor as
 * coroutines and reports to the page through signals. Each flow copies what it needs from its
 * controller, hands an AsyncAction a job built on the free functions in the anonymous namespace,
 * and takes the outcome in callbacks. Those functions reach the platform through a FusionLoader
 * and meet a missing login with an exception or an empty result. In the editor loadDevices() comes
 * first, because it settles the ids that loadTargets() reads, and setDevice() has to be followed
 * by another loadTargets().
 */
#include "ui/projects/logic/fusion_pages_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/projects/logic/fusion_loader.h"

#include <stdexcept>

using brenmor_client::TbClientService;

QCoro::Task<FusionSavedDevice> readFusionSavedDevice(QString deviceId)
{
    QCoro::Task<std::optional<Device>> read
        = WyDeviceRepository(DatabaseWorker::instance()).getSavedDeviceById(deviceId);
    const std::optional<Device> saved = co_await std::move(read);
    FusionSavedDevice out;
    // A device that is not in the store gives an empty id and an empty name; one without an entity
    // UUID gives only an empty id. Callers test the id for emptiness, so both cases look like an
    // unbound device.
    if (saved) {
        out.platformId = saved->entityUuid.value_or(QString()).trimmed();
        out.name = saved->name;
    }
    co_return out;
}

namespace {

// The job can return one value only, so the id and the list travel together and are stored in the
// same callback.
struct LoadedFusions {
    QString currentId;
    std::vector<FusionItem> items;
};

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references to the caller's strings could dangle after the first suspension.
QCoro::Task<LoadedFusions> readFusions(ReadFusionSavedDevice readSavedDevice, QPointer<TbClientService> platform,
    QString deviceId, std::function<QString()> ownName, QString unknownName)
{
    QCoro::Task<FusionSavedDevice> reading = readSavedDevice(deviceId);
    const FusionSavedDevice saved = co_await std::move(reading);
    LoadedFusions out;
    out.currentId = saved.platformId.trimmed();
    // The platform is tested after the wait, since the QPointer may have become null meanwhile. An
    // unbound device or a missing login is no error here: the list just stays empty.
    if (!out.currentId.isEmpty() && platform) {
        FusionLoader loader(platform->client());
        // ownName is called only when the record has no name, and it may itself be unset, which
        // leaves the name empty.
        const QString name = saved.name.isEmpty() && ownName ? ownName() : saved.name;
        QCoro::Task<std::vector<FusionItem>> loading = loader.load(out.currentId, name, unknownName);
        out.items = co_await std::move(loading);
    }
    co_return out;
}

QCoro::Task<bool> sendCalibration(QPointer<TbClientService> platform, QString masterId)
{
    // calibrate() has already checked the login, but the service can go away before the job gets
    // here. The exception ends up in the action's error callback.
    if (!platform) {
        throw std::runtime_error("not signed in");
    }
    // The loader is a local of the coroutine, so it lives until the awaited request has ended.
    // Returning the loader's task without waiting would destroy the loader too early.
    FusionLoader loader(platform->client());
    QCoro::Task<bool> sending = loader.calibrate(masterId);
    const bool sent = co_await std::move(sending);
    co_return sent;
}

QCoro::Task<> removeFusion(QPointer<TbClientService> platform, QString masterId, QString slaveId)
{
    if (!platform) {
        throw std::runtime_error("not signed in");
    }
    FusionLoader loader(platform->client());
    QCoro::Task<> removing = loader.remove(masterId, slaveId);
    co_await std::move(removing);
}

struct LoadedDevices {
    QString openPlatformId;
    std::vector<FusionDeviceOption> options;
};

QCoro::Task<LoadedDevices> readDeviceOptions(ReadFusionSavedDevice readSavedDevice, QPointer<TbClientService> platform,
    QString deviceId, std::function<bool()> stillWanted)
{
    QCoro::Task<FusionSavedDevice> reading = readSavedDevice(deviceId);
    const FusionSavedDevice saved = co_await std::move(reading);
    // Unlike readFusions(), a missing login is a failure here, so that the editor hears
    // devicesFailed() instead of showing an empty choice.
    if (!platform) {
        throw std::runtime_error("not signed in");
    }
    FusionLoader loader(platform->client());
    // The saved platform id may be empty for an unbound device; the options are still read, and
    // stillWanted is passed on so the loader can ask whether the editor still exists.
    QCoro::Task<std::vector<FusionDeviceOption>> loading = loader.loadDeviceOptions(saved.platformId, stillWanted);
    LoadedDevices out;
    out.options = co_await std::move(loading);
    out.openPlatformId = saved.platformId;
    co_return out;
}

struct LoadedTargets {
    std::vector<fusion::TargetOption> master;
    std::vector<fusion::TargetOption> slave;
};

// Without a platform this returns two empty lists and does not throw. loadTargets() relies on
// that: it passes a null pointer on purpose to clear the targets along the normal success path.
QCoro::Task<LoadedTargets> readTargets(QPointer<TbClientService> platform, QString masterId, QString slaveId)
{
    LoadedTargets out;
    if (!platform) {
        co_return out;
    }
    FusionLoader loader(platform->client());
    // Both reads run at once.
    QCoro::Task<std::vector<fusion::TargetOption>> readMaster = loader.loadTargets(masterId);
    QCoro::Task<std::vector<fusion::TargetOption>> readSlave = loader.loadTargets(slaveId);
    out.master = co_await std::move(readMaster);
    // If either read throws, the function is left before its co_return, so the page gets both
    // lists or neither.
    out.slave = co_await std::move(readSlave);
    co_return out;
}

QCoro::Task<> storeFusion(QPointer<TbClientService> platform, FusionData data)
{
    if (!platform) {
        throw std::runtime_error("not signed in");
    }
    FusionLoader loader(platform->client());
    QCoro::Task<> saving = loader.save(data);
    co_await std::move(saving);
}

} // namespace

// ---------------------------------------------------------------------------
// The list

FusionManageController::FusionManageController(QPointer<TbClientService> platform, QString deviceId,
    ReadFusionSavedDevice readSavedDevice, std::function<QString()> ownName, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_deviceId(std::move(deviceId))
    , m_readSavedDevice(readSavedDevice ? std::move(readSavedDevice) : ReadFusionSavedDevice(&readFusionSavedDevice))
    , m_ownName(std::move(ownName))
    , m_load(AsyncAction::platformText())
    , m_calibrate(AsyncAction::platformText())
    , m_remove(AsyncAction::platformText())
{
    // A reload after an edit may start while the first load still runs.
    m_load.allowOverlap();
    m_calibrate.allowOverlap();
    m_remove.allowOverlap();
}

QCoro::Task<> FusionManageController::load()
{
    // The job captures these copies and not the controller, so it can go on reading after the page
    // and its controller are gone.
    ReadFusionSavedDevice read = m_readSavedDevice;
    QPointer<TbClientService> platform = m_platform;
    const QString deviceId = m_deviceId;
    std::function<QString()> ownName = m_ownName;
    // The translated text is fetched before anything is awaited and handed down as a plain string.
    const QString unknownName = AppL10n::current().fusionUnknownDevice();
    QCoro::Task<bool> loading = m_load.run<LoadedFusions>(
        [read, platform, deviceId, ownName, unknownName] {
            return readFusions(read, platform, deviceId, ownName, unknownName);
        },
        [this](LoadedFusions loaded) {
            m_currentId = loaded.currentId;
            m_items = std::move(loaded.items);
            emit changed();
        },
        [this](const QString& error) {
            debugLog(QStringLiteral("加载融合配置失败: ") + error);
            // After a failure the old pairings are not kept on show, but m_currentId keeps the
            // value of the last successful load.
            m_items.clear();
            emit changed();
        });
    co_await std::move(loading);
}

QCoro::Task<> FusionManageController::calibrate(QString masterId)
{
    if (!m_platform) {
        co_return;
    }
    QPointer<TbClientService> platform = m_platform;
    QCoro::Task<bool> sending
        = m_calibrate.run<bool>([platform, masterId] { return sendCalibration(platform, masterId); },
            [this](bool sent) { emit calibrated(sent); },
            [this, masterId](const QString& error) {
                debugLog(QStringLiteral("发送标定指令失败(master=") + masterId + QStringLiteral("): ") + error);
                emit calibrationFailed(error);
            });
    co_await std::move(sending);
}

QCoro::Task<> FusionManageController::remove(QString masterId, QString slaveId)
{
    if (!m_platform) {
        co_return;
    }
    // Awaiting the removal gives other code the chance to delete this controller, so a guarded
    // pointer is taken beforehand and tested before any member is used again.
    QPointer<FusionManageController> self(this);
    QPointer<TbClientService> platform = m_platform;
    QCoro::Task<bool> removing = m_remove.run(
        [platform, masterId, slaveId] { return removeFusion(platform, masterId, slaveId); }, [this] { emit removed(); },
        [this, masterId, slaveId](const QString& error) {
            debugLog(QStringLiteral("删除融合关系失败(master=") + masterId + QStringLiteral(", slave=") + slaveId
                + QStringLiteral("): ") + error);
            emit removeFailed(error);
        });
    const bool ok = co_await std::move(removing);
    // The order matters: self has to be tested before load() is called on this object. A failed
    // removal has already been reported, and the list is left as it was.
    if (!self || !ok) {
        co_return;
    }
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}

// ---------------------------------------------------------------------------
// The editor

FusionSaveController::FusionSaveController(QPointer<TbClientService> platform, QString deviceId,
    ReadFusionSavedDevice readSavedDevice, std::optional<FusionData> initial, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_deviceId(std::move(deviceId))
    , m_readSavedDevice(readSavedDevice ? std::move(readSavedDevice) : ReadFusionSavedDevice(&readFusionSavedDevice))
    , m_editMode(initial.has_value())
    , m_devices(AsyncAction::platformText())
    , m_targets(AsyncAction::platformText())
    , m_save(AsyncAction::platformText())
{
    // Only the two ids are taken from the stored pairing. Its distances and pairs stay with the
    // page, and m_editMode remembers that a pairing was given.
    if (initial) {
        m_masterId = initial->masterId;
        m_slaveId = initial->slaveId;
    }
    // Each choice of a device reads the targets again, also while a read runs.
    m_targets.allowOverlap();
    // saving() and saveError() read straight from m_save, so its changes are passed on as changes
    // of this controller.
    connect(&m_save, &AsyncAction::changed, this, &FusionSaveController::changed);
}

// Both target lists are dropped although one device changes, because pairs are built from the two
// lists together. No signal is sent from here.
void FusionSaveController::setDevice(bool master, const QString& id)
{
    (master ? m_masterId : m_slaveId) = id;
    m_masterTargets.clear();
    m_slaveTargets.clear();
}

QCoro::Task<> FusionSaveController::loadDevices()
{
    QPointer<FusionSaveController> self(this);
    m_loadingDevices = true;
    emit changed();
    ReadFusionSavedDevice read = m_readSavedDevice;
    QPointer<TbClientService> platform = m_platform;
    const QString deviceId = m_deviceId;
    QCoro::Task<bool> loading = m_devices.run<LoadedDevices>(
        [read, platform, deviceId, self] {
            // The loader can ask this during its reads; it turns false once the controller has
            // been destroyed.
            return readDeviceOptions(read, platform, deviceId, [self] { return !self.isNull(); });
        },
        [this](LoadedDevices loaded) {
            m_options = std::move(loaded.options);
            m_loadingDevices = false;
            // When editing, the stored ids stay even if the platform no longer offers those
            // devices. A new pairing gets its preset, and a choice made earlier is passed in so
            // that it survives while it is still offered.
            if (!m_editMode) {
                std::optional<QString> openId;
                if (!loaded.openPlatformId.isEmpty()) {
                    openId = loaded.openPlatformId;
                }
                const fusion::ChosenDevices chosen = fusion::presetDevices(m_options, {m_masterId, m_slaveId}, openId);
                m_masterId = chosen.masterId;
                m_slaveId = chosen.slaveId;
            }
            emit changed();
        },
        [this](const QString& error) {
            debugLog(QStringLiteral("加载设备列表失败: ") + error);
            // The flag is cleared before the signals, so a slot that reads loadingDevices()
            // already sees the finished state.
            m_loadingDevices = false;
            emit changed();
            emit devicesFailed();
        });
    const bool ok = co_await std::move(loading);
    if (!self || !ok) {
        co_return;
    }
    // By now the chosen ids are settled. Editing passes true so that the stored pairs are kept, a
    // new pairing passes false.
    QCoro::Task<> targets = loadTargets(m_editMode);
    co_await std::move(targets);
}

QCoro::Task<> FusionSaveController::loadTargets(bool preservePairs)
{
    // All four conditions are needed for a real read: both sides chosen, two different devices and
    // a platform login. With device A on both sides, for example, nothing is requested.
    const bool wanted = m_masterId && m_slaveId && *m_masterId != *m_slaveId && m_platform;
    const QString masterId = m_masterId.value_or(QString());
    const QString slaveId = m_slaveId.value_or(QString());
    // A null pointer makes readTargets() answer with empty lists, so an incomplete choice still
    // clears the old targets and still sends targetsLoaded().
    QPointer<TbClientService> platform = wanted ? m_platform : QPointer<TbClientService>();
    if (wanted) {
        m_loadingTargets = true;
        emit changed();
    }
    QCoro::Task<bool> loading = m_targets.run<LoadedTargets>(
        [platform, masterId, slaveId] { return readTargets(platform, masterId, slaveId); },
        [this, preservePairs](LoadedTargets loaded) {
            m_masterTargets = std::move(loaded.master);
            m_slaveTargets = std::move(loaded.slave);
            m_loadingTargets = false;
            // Sent after both lists are stored and before changed(), so the page can settle its
            // pairs against the new targets before it redraws.
            emit targetsLoaded(preservePairs);
            emit changed();
        },
        [this](const QString&) {
            m_loadingTargets = false;
            emit changed();
        });
    co_await std::move(loading);
}

QCoro::Task<bool> FusionSaveController::save(FusionData data)
{
    // A second save during a running one returns false at once and sends no signal, so the caller
    // must not expect saveFailed() after every false.
    if (m_save.busy() || !m_platform) {
        co_return false;
    }
    QPointer<TbClientService> platform = m_platform;
    // There is no success callback; the caller learns of success from the returned value. The data
    // is copied into the job and into the error callback, which needs the ids for the log.
    QCoro::Task<bool> saving = m_save.run([platform, data] { return storeFusion(platform, data); }, {},
        [this, data](const QString& error) {
            debugLog(QStringLiteral("保存融合配置失败(master=") + data.masterId + QStringLiteral(", slave=")
                + data.slaveId + QStringLiteral("): ") + error);
            emit saveFailed(error);
        });
    const bool ok = co_await std::move(saving);
    co_return ok;
}
