#pragma once

#include "ui/projects/logic/fusion_rules.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// The fusion pairings on the platform: reading them for a device, reading a device's
// targets, saving, removing and calibrating a pairing.
class FusionLoader {
public:
    explicit FusionLoader(brenmor_client::ThingsboardClient& client)
        : m_client(client)
    {
    }

    // The pairings of the device with that platform id, the ones where it is master
    // first, each side in the platform's order; only relations between two devices
    // count. `ownName` names the device's own side; a peer device that cannot be read
    // or has no name gets `unknownName`. Parameters that do not read are logged and
    // give an empty pairing. An empty id gives no pairings; a failed relation query
    // raises.
    QCoro::Task<std::vector<FusionItem>> load(QString platformId, QString ownName, QString unknownName);

    // The devices that can be paired: the open device (by its platform id, whatever its
    // type; a failed read is logged), then every platform device whose "type" is a model
    // code, read 50 at a time while there are more and `stillWanted` says so. A failed
    // page raises.
    QCoro::Task<std::vector<FusionDeviceOption>> loadDeviceOptions(
        QString openDeviceId, std::function<bool()> stillWanted);

    // The device's "targets" attribute as target options; a failure is logged and gives
    // no targets.
    QCoro::Task<std::vector<fusion::TargetOption>> loadTargets(QString deviceId);

    // Stores the pairing as the relation from master to slave (replacing the stored
    // one of the same two devices); failures raise.
    QCoro::Task<> save(FusionData data);
    // Removes the relation from master to slave; failures raise.
    QCoro::Task<> remove(QString masterId, QString slaveId);
    // Asks the master device to calibrate its pairs (time series "calibrate3D": true);
    // false when the platform refused it or could not be reached.
    QCoro::Task<bool> calibrate(QString masterId);

private:
    brenmor_client::ThingsboardClient& m_client;
};
