#pragma once

#include "model/wy_device_status.h"
#include "platform/device.h"
#include "platform/entity_id.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// One device of a project's asset management list.
struct AssetDeviceItem {
    brenmor_client::Device device;
    std::optional<QString> deviceName; // the "deviceName" attribute, trimmed; none when blank
    QString deviceId; // the "deviceId" attribute, trimmed; the platform name when unreadable
    std::int64_t createdTime = 0;
    WyDeviceStatus status = WyDeviceStatus::idle;
    bool online = false;

    QString deviceModel() const { return device.type.trimmed(); }
    // The device name, else the device id.
    QString displayName() const { return deviceName.value_or(deviceId); }
};

// The devices a project "Contains", each listed once in first-seen order, then sorted by
// creation time, newest first. A device the platform lacks or whose "deviceId" is blank
// is left out; one whose attributes cannot be read is listed offline and idle with its
// platform name as id. A failed relation query raises.
QCoro::Task<std::vector<AssetDeviceItem>> loadProjectDevices(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId);

// The items whose device name, device id or model contains the keyword (trimmed,
// lower-cased; empty: all).
std::vector<AssetDeviceItem> filterDevices(const std::vector<AssetDeviceItem>& items, const QString& keyword);

// "yyyy/MM/dd HH:mm" in local time; 0 or less gives "-".
QString formatCreatedTime(std::int64_t ms);

// The number of the newest load: a load remembers the number it started with and
// shows its result only while that number is still the current one.
class LoadSequence {
public:
    std::uint64_t start() { return ++m_current; }
    bool isCurrent(std::uint64_t noted) const { return noted == m_current; }

private:
    std::uint64_t m_current = 0;
};
