// Firmware packages and the roll-out that follows a device's new `firmwareId`, told to
// the device's subscribers as latest telemetry "fw_state" and "fwDownloadProgress".
#include "platform_sim.h"

#include <nlohmann/json.hpp>

#include <QTimer>

namespace platformsim {

using detail::idObject;
using detail::idOf;

namespace {

// The published steps: a state, and for a download step its progress.
struct FirmwareStep {
    const char* state;
    int progress; // -1: none
};

// The array order is the order of publication, one entry per timer step, so UPDATED follows QUEUED
// after ten waits.
constexpr FirmwareStep kSteps[] = {
    {"QUEUED", -1},
    {"INITIATED", -1},
    {"DOWNLOADING", 0},
    {"DOWNLOADING", 25},
    {"DOWNLOADING", 50},
    {"DOWNLOADING", 75},
    {"DOWNLOADING", 100},
    {"DOWNLOADED", -1},
    {"VERIFIED", -1},
    {"UPDATING", -1},
    {"UPDATED", -1},
};
constexpr int kStepCount = static_cast<int>(std::size(kSteps));
// When a failure is switched on, FAILED is published in place of this step, right after progress
// 100. An entry added to or removed from the steps before it must shift this index too.
constexpr int kFailAfter = 7; // the index of DOWNLOADED

} // namespace

void PlatformSim::seedOtaPackages(const QString& deviceProfileId, int count, const QString& title)
{
    constexpr std::int64_t kDayMs = 86'400'000;
    const std::int64_t first = 1'740'000'000'000; // 2025-02-19
    // Counting from 1 makes each package differ in version, file name, size and creation day: a
    // count of 3 gives 2.0.1 to 2.0.3, each a day newer than the last. A count of 0 adds nothing.
    for (int i = 1; i <= count; ++i) {
        Json package = Json::object();
        package["id"] = idObject(QStringLiteral("OTA_PACKAGE"), SimStore::newUuid());
        package["createdTime"] = first + i * kDayMs;
        package["tenantId"] = idObject(QStringLiteral("TENANT"), m_store.tenantId());
        package["deviceProfileId"] = idObject(QStringLiteral("DEVICE_PROFILE"), deviceProfileId);
        package["type"] = "FIRMWARE";
        package["title"] = title.toStdString();
        package["version"] = QStringLiteral("2.0.%1").arg(i).toStdString();
        package["hasData"] = true;
        package["fileName"] = QStringLiteral("firmware-2.0.%1.bin").arg(i).toStdString();
        package["contentType"] = "application/octet-stream";
        package["dataSize"] = 1048576 + i;
        m_store.otaPackages().push_back(std::move(package));
    }
}

void PlatformSim::startFirmwareRollout(const QString& deviceId)
{
    // Raising the device's generation makes a roll-out that is still running stale: its pending
    // timer carries the old number and stops at the check in firmwareStep. The first step runs
    // directly, so QUEUED is out before this returns.
    const int generation = ++m_firmwareGenerations[deviceId];
    firmwareStep(deviceId, generation, 0);
}

void PlatformSim::firmwareStep(const QString& deviceId, int generation, int step)
{
    // Also the normal end: the timer set after UPDATED arrives with step 11, which equals the step
    // count, and nothing more is scheduled.
    if (m_firmwareGenerations.value(deviceId) != generation || step >= kStepCount) {
        return;
    }
    // The switch is read when the step runs, so it can still be changed until DOWNLOADED is due.
    const bool fail = m_firmwareFails && step == kFailAfter;
    const FirmwareStep& current = kSteps[step];
    Json values = Json::object();
    values["fw_state"] = fail ? "FAILED" : current.state;
    if (!fail && current.progress >= 0) {
        values["fwDownloadProgress"] = current.progress;
    }
    m_firmwareStates << QString::fromStdString(values["fw_state"].get<std::string>());
    pushTelemetry(QStringLiteral("DEVICE"), deviceId, values);
    if (fail) {
        return;
    }
    // Having this object as the timer's context drops the pending step if the simulator is
    // destroyed first.
    QTimer::singleShot(
        m_firmwarePace, this, [this, deviceId, generation, step] { firmwareStep(deviceId, generation, step + 1); });
}

} // namespace platformsim
