// The attribute state holder against the simulated device.
#include "state/wy_device_bloc.h"
#include "state_test_fixture.h"

#include "core/folders.h"
#include "storage/device_database.h"
#include "storage/sqlite_database.h"

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

using Recorder = StateRecorder<WyDeviceBloc, WyDeviceState>;

// Every test gets a client that points at the simulated device and a bloc built on it, while the
// database behind the repository is the shared worker. A test that needs cached attributes calls
// saveDevice() itself, because the cache lives in the row of the saved device.
class WyDeviceBlocTest : public StateTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be up first, since the next line already dereferences device.
        // The client is rebased before the bloc is built, so the repository handed to the bloc
        // starts with the simulator's address.
        StateTest::SetUp();
        api.rebase(device->baseUrl());
        bloc = std::make_unique<WyDeviceBloc>(
            deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(DatabaseWorker::instance(), api));
    }

    void TearDown() override
    {
        // The bloc goes first, so that it does not outlive the device and the other things the
        // base fixture tears down.
        bloc.reset();
        StateTest::TearDown();
    }

    // An attribute set of this device whose calibrations cover camera 0 only.
    WyDeviceAttribute camera0Only() const
    {
        // Starting from the default of camera 0 and changing the target model to CB-K2 makes the
        // entry distinguishable: a default calibration carries CB-K1, so a test can tell whether
        // the bloc took the set's entry or fell back.
        FactoryCalibration c0 = WyDeviceState::defaultCameraCalibration(0);
        c0.targetModel = QStringLiteral("CB-K2");
        c0.isCalibrated = true;
        WyDeviceAttribute attribute;
        attribute.wyID = deviceId();
        attribute.model = QStringLiteral("M4R");
        attribute.cameraFactoryCalibrations = QList<FactoryCalibrationRef> {shareCalibration(c0)};
        return attribute;
    }

    WyApiClient api;
    std::unique_ptr<WyDeviceBloc> bloc;
};

TEST_F(WyDeviceBlocTest, StartsWithTheInitialState)
{
    // The state is read without any load, so these are the values a page shows before the device
    // or the cache has answered.
    const WyDeviceState& s = bloc->state();
    EXPECT_FALSE(s.deviceAttribute);
    EXPECT_EQ(s.deviceId, deviceId());
    EXPECT_EQ(s.cameraPicture, (QMap<std::int64_t, QString> {{0, QStringLiteral("assets/images/sample_image.jpg")}}));
    EXPECT_EQ(s.factoryCalibration.targetModel, QStringLiteral("CB-K1"));
    EXPECT_EQ(s.factoryCalibration.actualMeasureDistance, 1.0);
    EXPECT_EQ(s.factoryCalibration.focalLength, 0);
    EXPECT_EQ(s.factoryCalibration.roi, (ROI {245, 245, 100, 100, 1, 1}));
    // The rectangle is given by two corners, not by a corner and a size, so it measures 100 by
    // 100.
    EXPECT_EQ(s.calibrationRect, QRectF(QPointF(270, 190), QPointF(370, 290)));
}

TEST_F(WyDeviceBlocTest, LoadingAttributesPublishesTheSetWithTheSelectedCamerasCalibration)
{
    saveDevice();
    // Selected before the recorder exists, so this state is not counted below. The load must then
    // pick the entry of camera 1 out of the received set instead of that of the first camera.
    bloc->selectedCameraId(1);
    Recorder recorder(*bloc);
    runTask(bloc->loadDeviceAttributes());

    // One load publishes two states: the loading flag on its own, then the set together with the
    // cleared flag and the matching calibration.
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_TRUE(recorder.states[0].isLoading);
    EXPECT_FALSE(recorder.states[0].deviceAttribute);
    const WyDeviceState& loaded = recorder.states[1];
    EXPECT_FALSE(loaded.isLoading);
    ASSERT_TRUE(loaded.deviceAttribute);
    EXPECT_EQ(loaded.deviceAttribute->wyID, deviceId());
    EXPECT_EQ(loaded.factoryCalibration.cameraId, 1);
    // The number tells the sources apart: the initial state has 1.0 and the default of camera 1
    // has 20.0, so 10.0 can only have come from the device.
    EXPECT_EQ(loaded.factoryCalibration.actualMeasureDistance, 10.0); // the device's own, not a default
    // Cached in "main.db".
    EXPECT_TRUE(runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(deviceId())));

    // A failed load only resets the loading flag.
    device->setRefuseConnections(true);
    recorder.states.clear();
    runTask(bloc->loadDeviceAttributes());
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_TRUE(recorder.states[0].isLoading);
    EXPECT_FALSE(recorder.states[1].isLoading);
    EXPECT_EQ(recorder.states[1].deviceAttribute, loaded.deviceAttribute);
}

TEST_F(WyDeviceBlocTest, CachedAttributesStatusPushesAndDirectUpdates)
{
    // The saved row is needed for the caching checked further down. It holds no attributes yet, so
    // the cache load that follows finds nothing and publishes no state, not even a loading flag.
    saveDevice();
    Recorder recorder(*bloc);
    runTask(bloc->loadDeviceAttributesFromCache()); // nothing cached yet
    bloc->receivedWyDeviceStatusUpdate(QStringLiteral("1")); // no attribute set yet
    EXPECT_TRUE(recorder.states.isEmpty());

    bloc->updateDeviceAttributes(camera0Only());
    // The direct update publishes the same pair of states as a load from the device, and both are
    // there as soon as the call returns.
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_TRUE(recorder.states[0].isLoading);
    EXPECT_FALSE(recorder.states[1].isLoading);
    // The cache write is not finished when updateDeviceAttributes() returns, so the test polls the
    // database until the row carries the attributes.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(deviceId())).has_value();
    }));

    // A push rewrites the status inside the set already held. The order matters for the check:
    // after "1" the status is measuring, so the idle expected after "9" proves that the second
    // push took effect and did not just leave a starting value.
    bloc->receivedWyDeviceStatusUpdate(QStringLiteral("1"));
    EXPECT_EQ(bloc->state().deviceAttribute->wyDeviceStatus, WyDeviceStatus::measuring);
    bloc->receivedWyDeviceStatusUpdate(QStringLiteral("9"));
    EXPECT_EQ(bloc->state().deviceAttribute->wyDeviceStatus, WyDeviceStatus::idle);

    // A new page shows the cached set at once.
    WyDeviceBloc reopened(deviceId(), QStringLiteral("127.0.0.1"), WyDeviceRepository(DatabaseWorker::instance(), api));
    // This second bloc has never talked to the device, so the model M4R it shows can only be read
    // back from the row written above.
    runTask(reopened.loadDeviceAttributesFromCache());
    ASSERT_TRUE(reopened.state().deviceAttribute);
    EXPECT_EQ(reopened.state().deviceAttribute->model, QStringLiteral("M4R"));

    // A set of a device without a saved row is shown but not cached.
    WyDeviceAttribute stranger = camera0Only();
    // The cache row is looked up by the wyID inside the set, not by the id the bloc was opened
    // with, so changing this field is enough to miss the saved device.
    stranger.wyID = QStringLiteral("NOT-SAVED");
    bloc->updateDeviceAttributes(stranger);
    EXPECT_EQ(bloc->state().deviceAttribute->wyID, QStringLiteral("NOT-SAVED"));
    // Waiting for the log line shows that the caching step has run. Without it the check for a
    // missing cache entry could pass merely because the write was still to come.
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return logged(LogLevel::debug, QStringLiteral("Skip caching device attribute")); }));
    EXPECT_FALSE(
        runTask(WyDeviceRepository(DatabaseWorker::instance()).getCachedDeviceAttribute(QStringLiteral("NOT-SAVED"))));
}

TEST_F(WyDeviceBlocTest, UnreadableCachedAttributesShowNothing)
{
    saveDevice();
    // The column is overwritten by SQL, past the repository, to plant text that parses as JSON but
    // holds a string where captureNum is a number. The row must exist already, as an UPDATE
    // without a matching row changes nothing.
    runTask(DeviceDatabase(DatabaseWorker::instance()).run([id = deviceId()](SqliteDatabase& db) {
        SqliteStatement st = db.prepare("UPDATE devices SET attributes = ? WHERE device_id = ?");
        // SQLite counts bound parameters from 1, in the order of the question marks.
        st.bindText(1, QByteArrayLiteral(R"({"captureNum": "three"})"));
        st.bind(2, id);
        st.run();
    }));
    Recorder recorder(*bloc);
    runTask(bloc->loadDeviceAttributesFromCache());
    // A conversion failure is swallowed by the cache load: the page keeps its state, gets no error
    // message, and the log is the place where the problem shows.
    EXPECT_TRUE(recorder.states.isEmpty());
    EXPECT_TRUE(logged(LogLevel::error, QStringLiteral("Cached attributes of WY-M4R-0001 are unreadable")));
}

TEST_F(WyDeviceBlocTest, SelectingACameraPicksItsCalibrationOrTheDefault)
{
    Recorder recorder(*bloc);
    bloc->selectedCameraId(1); // no attribute set: only the camera changes
    ASSERT_EQ(recorder.states.size(), 1);
    EXPECT_EQ(recorder.states[0].selectedCameraId, 1);
    // The distance stays at the 1.0 of the initial state although the camera is now 1. Defaults
    // per camera come into play once an attribute set is held.
    EXPECT_EQ(recorder.states[0].factoryCalibration.actualMeasureDistance, 1.0);

    bloc->updateDeviceAttributes(camera0Only());
    // The set has an entry for camera 0, so its CB-K2 is used. For camera 1 the list has no entry
    // and the default built for that camera replaces the calibration as a whole, so nothing of
    // CB-K2 is left over.
    bloc->selectedCameraId(0);
    EXPECT_EQ(bloc->state().factoryCalibration.targetModel, QStringLiteral("CB-K2"));
    bloc->selectedCameraId(1);
    const FactoryCalibration& fallback = bloc->state().factoryCalibration;
    EXPECT_EQ(fallback.cameraId, 1);
    EXPECT_EQ(fallback.targetModel, QStringLiteral("CB-K1"));
    // The default for camera 1 is not the calibration of the initial state: it has distance 20.0
    // and focal length 25, where the initial state has 1.0 and 0.
    EXPECT_EQ(fallback.actualMeasureDistance, 20.0);
    EXPECT_EQ(fallback.focalLength, 25);
    EXPECT_FALSE(fallback.isCalibrated);
}

TEST_F(WyDeviceBlocTest, AnErrorMessageLastsOneStateAndPicturesReplaceEachOther)
{
    bloc->errorOccurred(QStringLiteral("boom"));
    EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("boom"));
    // The picture update does not touch the message explicitly; publishing the next state is what
    // drops it. Code that must keep an error visible cannot rely on it surviving another update.
    bloc->devicePictureUpdate(0, QStringLiteral("/p/0_image_1.jpg"));
    EXPECT_FALSE(bloc->state().errorMessage);
    bloc->devicePictureUpdate(1, QStringLiteral("/p/1_image_2.jpg"));
    // The map is replaced and not merged: after pictures for camera 0 and then camera 1, the entry
    // of camera 0 is gone.
    EXPECT_EQ(bloc->state().cameraPicture, (QMap<std::int64_t, QString> {{1, QStringLiteral("/p/1_image_2.jpg")}}));

    bloc->errorOccurred(QStringLiteral("again"));
    // clearErrorMessage() removes the message when no other state change comes along to do it.
    bloc->clearErrorMessage();
    EXPECT_FALSE(bloc->state().errorMessage);
}

TEST_F(WyDeviceBlocTest, TheFactoryCalibrationIsSentWithTheRectanglesRoi)
{
    const QRectF rect(QPointF(320, 240), QPointF(480, 360));
    bloc->calibrationRectChanged(rect);
    // The expected value comes from the same converter, so this pins down the picture size the
    // bloc passes, 3840 by 2160, and not the arithmetic of the scaling.
    const ROI expected = ScaleConverter::scaleRectToOriginalROI(rect, QSizeF(3840, 2160));
    EXPECT_EQ(bloc->state().factoryCalibration.roi, expected);

    FactoryCalibration other = WyDeviceState::defaultCameraCalibration(1);
    // This region deliberately differs from the one of the rectangle. The request must carry the
    // rectangle's region from the bloc's state, while the camera id 1 still comes from the
    // calibration passed in.
    other.roi = ROI {1, 2, 3, 4, 1, 1};
    Recorder recorder(*bloc);
    runTask(bloc->startFactoryCalibration(other));
    const auto sent = device->rpcRequests(QStringLiteral("wyFactoryCalibration"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].params["roi"], expected.toJson());
    EXPECT_EQ(sent[0].params["cameraId"], 1);
    ASSERT_EQ(recorder.states.size(), 2);
    EXPECT_TRUE(recorder.states[0].isLoading);
    EXPECT_FALSE(recorder.states[1].isLoading);

    // An HTTP 500 with a text makes the next call fail on the device's side.
    device->faults().httpStatus = 500;
    device->faults().errorText = QStringLiteral("no marks in view");
    recorder.states.clear();
    runTask(bloc->startFactoryCalibration(other));
    // A failure takes one state more than a success: loading, loading cleared without a message,
    // then the message in a state of its own, made of a fixed prefix and the device's text.
    ASSERT_EQ(recorder.states.size(), 3);
    EXPECT_FALSE(recorder.states[1].isLoading);
    EXPECT_FALSE(recorder.states[1].errorMessage);
    EXPECT_EQ(recorder.states[2].errorMessage, QStringLiteral("精度标定失败: no marks in view"));
}

TEST_F(WyDeviceBlocTest, TheModelComesFromTheProfileWhileNoAttributeSetIsKnown)
{
    // With no set held the bloc asks the device, which costs exactly one request.
    EXPECT_EQ(runTask(bloc->getDeviceModel()), QStringLiteral("M4R"));
    EXPECT_EQ(device->requests().size(), 1);
    bloc->updateDeviceAttributes(camera0Only());
    WyDeviceAttribute j3 = camera0Only();
    // The simulated device reports M4R, so an answer of J3 proves that the held set is used and
    // the device is not asked for the model.
    j3.model = QStringLiteral("J3");
    bloc->updateDeviceAttributes(j3);
    EXPECT_EQ(runTask(bloc->getDeviceModel()), QStringLiteral("J3"));

    WyDeviceBloc unknown(deviceId(), QString(), WyDeviceRepository(DatabaseWorker::instance(), api));
    device->setRefuseConnections(true);
    // A failed lookup gives an empty string and a log line, not an exception, so callers have to
    // handle an empty model.
    EXPECT_EQ(runTask(unknown.getDeviceModel()), QString());
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("getDeviceModel-failed: ")));
}

TEST_F(WyDeviceBlocTest, HistoryImagesOfAnIdThatCannotNameAFolderAreAnError)
{
    const QString folder = getCameraImagePath(deviceId(), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    // An empty file is enough here: the checks cover the loading flag and the missing error, not
    // the pictures found.
    QFile picture(folder + QStringLiteral("/0_image_1735700000000.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    bloc->loadHistoryImage();
    EXPECT_FALSE(bloc->state().isLoading);
    EXPECT_FALSE(bloc->state().errorMessage);

    // The id holds a parent-folder step and a separator, so it cannot serve as one folder name.
    // The failure is caught inside loadHistoryImage() and shows up both as a state message and in
    // the log, already set when the call returns.
    WyDeviceBloc unsafe(QStringLiteral("../elsewhere"), QString(), WyDeviceRepository(DatabaseWorker::instance(), api));
    unsafe.loadHistoryImage();
    ASSERT_TRUE(unsafe.state().errorMessage);
    EXPECT_TRUE(unsafe.state().errorMessage->startsWith(QStringLiteral("加载历史图像失败: ")));
    EXPECT_TRUE(logged(LogLevel::debug, QStringLiteral("LoadHistoryImage error: ")));
}

TEST_F(WyDeviceBlocTest, NothingIsPublishedAfterClose)
{
    saveDevice();
    // The delay keeps the reply outstanding, so that close() falls between the request and its
    // answer.
    device->faults().delay = 200ms;
    Recorder recorder(*bloc);
    // A QCoro task starts running when it is called, not when it is awaited, so the loading state
    // is published before close() on the next line.
    QCoro::Task<> load = bloc->loadDeviceAttributes();
    bloc->close();
    // Running the task to its end makes the late reply arrive at the closed bloc. The two direct
    // calls after it check the same rule for changes that do not wait for the device.
    runTask(std::move(load));
    bloc->selectedCameraId(3);
    bloc->errorOccurred(QStringLiteral("late"));
    ASSERT_EQ(recorder.states.size(), 1); // the loading flag before the close
    EXPECT_FALSE(bloc->state().deviceAttribute);
}

} // namespace
