/*
 * Opens the three per-device databases through their stores, deletes them for one device and
 * checks both the worker's open handles and the folder on disk. A second device with a similar id
 * shows that the deletion stays within its own folder.
 */
#include "storage/device_local_data.h"

#include "core/folders.h"
#include "core/path_component.h"
#include "storage/envstatus_repository.h"
#include "storage/target_cache_store.h"
#include "storage/telemetry_repository.h"
#include "storage_test_fixture.h"

#include <nlohmann/json.hpp>

#include <QDir>

using testsupport::runTask;

namespace {

// Asks the registry on the worker, by path, and does not open anything itself, so checking leaves
// the state unchanged.
QStringList openFilesOf(const QString& device)
{
    QStringList open;
    for (const DatabaseSpec& spec :
        {TargetCacheStore::spec(device), TelemetryRepository::spec(device), EnvstatusRepository::spec(device)}) {
        const QString path = spec.path;
        if (testsupport::runTask(
                DatabaseWorker::instance().run([path](DatabaseRegistry& registry) { return registry.isOpen(path); }))) {
            open << QFileInfo(path).fileName();
        }
    }
    return open;
}

// A store opens its file at first use, so one cheap read or insert for each is enough.
void openAll(const QString& device)
{
    runTask(TargetCacheStore(DatabaseWorker::instance()).getTargetsCache(device));
    runTask(TelemetryRepository(DatabaseWorker::instance())
                .queryTargetDisplacement(device, 0, 1, FilterMethod::none, 60000, 1, std::nullopt));
    Json telemetry = Json::parse(R"({"DeviceEnvStatus": {"ts": 1}})");
    runTask(EnvstatusRepository(DatabaseWorker::instance()).insertRecord(device, telemetry));
}

} // namespace

using DeviceLocalDataTest = StorageTest;

TEST_F(DeviceLocalDataTest, ClosesTheDevicesHandlesBeforeRemovingItsFolder)
{
    const QString gone = QStringLiteral("GONE");
    const QString kept = QStringLiteral("GONE2");
    openAll(gone);
    openAll(kept);
    EXPECT_EQ(openFilesOf(gone).size(), 3);

    runTask(DeviceLocalData(DatabaseWorker::instance()).deleteDatabases(gone));
    EXPECT_TRUE(openFilesOf(gone).isEmpty());
    EXPECT_FALSE(QDir(getDatabasePath(gone)).exists());
    EXPECT_EQ(openFilesOf(kept).size(), 3); // a device whose id starts the same is untouched
    EXPECT_TRUE(QDir(getDatabasePath(kept)).exists());

    // A later use starts from an empty cache.
    const auto targets = runTask(TargetCacheStore(DatabaseWorker::instance()).getTargetsCache(gone));
    ASSERT_TRUE(targets.has_value());
    EXPECT_TRUE(targets->isEmpty());

    // A device without any stored data is accepted without an exception.
    runTask(DeviceLocalData(DatabaseWorker::instance()).deleteDatabases(QStringLiteral("never-saved")));
    // As a folder name, two dots would lead to the parent folder, so the id must be refused before
    // anything is removed.
    EXPECT_THROW(runTask(DeviceLocalData(DatabaseWorker::instance()).deleteDatabases(QStringLiteral(".."))),
        UnsafePathComponentError);
    EXPECT_TRUE(QDir(dirs.appSupport()).exists());
}
