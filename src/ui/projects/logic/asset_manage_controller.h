#pragma once

#include "app/async/async_action.h"
#include "core/log.h"
#include "platform/entity_id.h"
#include "ui/projects/logic/asset_device_list.h"
#include "ui/projects/logic/asset_point_list.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace brenmor_client {
class TbClientService;
}

// What both asset lists share: the load of a project's items, the newest started load
// winning. A failed load is logged, said (loadFailed()) and, when it is the newest,
// leaves no items. Flows run in the call scope current when they start (the tab's);
// once the controller is gone a flow touches nothing of it.
class AssetListController : public QObject {
    Q_OBJECT
public:
    // True until the newest load has ended (also before the first).
    bool loading() const { return m_loading; }

signals:
    // A load started (the items shown stay until it ends).
    void loadStarted();
    // The newest load ended; the items are the loaded ones.
    void loaded();
    void loadFailed();

protected:
    AssetListController(brenmor_client::TbClientService* login, brenmor_client::AssetId projectId, QObject* parent);

    template <typename Item>
    QCoro::Task<> runLoad(std::function<QCoro::Task<std::vector<Item>>()> start, QString logPrefix,
        std::function<void(std::vector<Item>)> take);

    brenmor_client::TbClientService* m_login;
    brenmor_client::AssetId m_projectId;

private:
    void finish();

    LoadSequence m_sequence;
    bool m_loading = true;
    AsyncAction m_load;
};

template <typename Item>
QCoro::Task<> AssetListController::runLoad(std::function<QCoro::Task<std::vector<Item>>()> start, QString logPrefix,
    std::function<void(std::vector<Item>)> take)
{
    const std::uint64_t noted = m_sequence.start();
    m_loading = true;
    emit loadStarted();
    QCoro::Task<bool> loading = m_load.run<std::vector<Item>>(
        std::move(start),
        [this, noted, take](std::vector<Item> items) {
            if (m_sequence.isCurrent(noted)) {
                take(std::move(items));
                finish();
            }
        },
        [this, noted, take, logPrefix](const QString& error) {
            debugLog(logPrefix + error);
            emit loadFailed();
            if (m_sequence.isCurrent(noted)) {
                take({});
                finish();
            }
        });
    co_await std::move(loading);
}

// The devices bound to a project: their load, saving one on this computer before its
// page opens, and unbinding one.
class AssetDeviceListController : public AssetListController {
    Q_OBJECT
public:
    using SaveDevice = std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)>;

    AssetDeviceListController(brenmor_client::TbClientService* login, brenmor_client::AssetId projectId,
        SaveDevice saveDevice, QObject* parent = nullptr);

    const std::vector<AssetDeviceItem>& items() const { return m_items; }

    QCoro::Task<> load();
    // Stores the device's row (its id doubles as its name); true once stored. A failure
    // is logged and said (openFailed()).
    QCoro::Task<bool> saveDevice(QString deviceId, QString entityId);
    // Removes the project's "Contains" relation to the device.
    QCoro::Task<> unbind(brenmor_client::EntityId device);

signals:
    void openFailed(const QString& text);
    void unbound();
    void unbindFailed();

private:
    SaveDevice m_saveDevice;
    std::vector<AssetDeviceItem> m_items;
    AsyncAction m_open;
    AsyncAction m_unbind;
};

// The project's monitoring points: their load and deleting one.
class AssetPointListController : public AssetListController {
    Q_OBJECT
public:
    AssetPointListController(
        brenmor_client::TbClientService* login, brenmor_client::AssetId projectId, QObject* parent = nullptr);

    const std::vector<AssetPointItem>& items() const { return m_items; }

    QCoro::Task<> load();
    QCoro::Task<> remove(QString pointId);

signals:
    void removed();
    void removeFailed(const QString& text);

private:
    std::vector<AssetPointItem> m_items;
    AsyncAction m_remove;
};
