// The ROI selector's picture view model against the simulated device: picture requests
// per camera, pushed pictures published, written once and kept in a short history, the
// placeholder, the camera choice and oversized frames.
#include "state/state_test_fixture.h"

#include "kit/picture_decoder.h"
#include "state/device_session.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/logic/roi_selector_view_model.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSignalSpy>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// The size matches the width and height that pictureFrame() claims, and the colour lets a caller
// make pictures that differ from one another.
QByteArray jpegBase64(const QColor& color)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toBase64();
}

Json pictureFrame(const std::string& base64, int cameraId)
{
    return Json {{"Telemetry",
        Json {{"ImageData", Json {{"base64", base64}, {"cameraId", cameraId}, {"width", 640}, {"height", 480}}}}}};
}

} // namespace

// Each test gets a live session with its push connection open. The view models are built in the
// tests from the session's parts, so they must go before TearDown() resets it.
class RoiViewModelTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        DeviceSession::Options o = shortSessionWaits();
        // The session is given its decoder from outside; this one comes from the kit header.
        o.decodePicture = decodeJpegPicture;
        session = openSession(api, o);
        // A frame pushed before the connection exists would have no receiver, so the tests start
        // only once it is there.
        ASSERT_TRUE(waitUntil([&] { return device->pushConnectionCount() > 0; }));
    }

    void TearDown() override
    {
        // The session goes while the simulated device still exists, and the short spin lets
        // pending events run before the base class tears down the rest.
        session.reset();
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    // Declared before the session, which is opened with it, so it is destroyed after the session.
    WyApiClient api;
    std::unique_ptr<DeviceSession> session;
};

TEST_F(RoiViewModelTest, PicturesOfEveryCameraArePublishedWrittenAndKeptNewestFirst)
{
    ROISelectorViewModel model(*session->attributes(), *session->pictures(), api);
    QList<ImageData> images;
    QObject::connect(&model, &ROISelectorViewModel::image, [&](const ImageData& d) { images.append(d); });
    // Leaves only the view model's own requests in the count below.
    device->clearRequests();
    model.initialize();
    // No event loop has run since initialize(), so the placeholder must have been published within
    // that call.
    ASSERT_FALSE(images.isEmpty());
    EXPECT_EQ(images.first().source, "default") << "the placeholder comes first";
    EXPECT_EQ(images.first().picture.size(), QSize(640, 480));
    // The attributes were read: the two-camera model gets two requests.
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 2; }));
    // The placeholder plus one picture for each of the two cameras.
    ASSERT_TRUE(waitUntil([&] { return images.size() >= 3; }));
    EXPECT_EQ(images.at(1).source, "websocket");
    // The history is waited for separately, since a picture can be published before its file is
    // recorded.
    ASSERT_TRUE(waitUntil([&] { return model.history(0).size() == 1 && model.history(1).size() == 1; }));
    // Each file is complete before the attribute holder hears of it.
    const QMap<std::int64_t, QString> announced = session->attributes()->state().cameraPicture;
    // Only one entry is expected although both cameras have a picture, and which camera it belongs
    // to is not fixed; hence firstKey() below instead of a set id.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(QFileInfo(announced.first()).isFile());
    EXPECT_EQ(announced.first(), model.history(announced.firstKey()).first());
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("成功请求获取最新图片")));

    for (int i = 0; i < 11; ++i) {
        device->pushFrame(pictureFrame(jpegBase64(QColor(i * 20, 0, 0)).toStdString(), 1));
        const QString before = model.history(1).value(0);
        // Waiting for each picture to reach the history before pushing the next keeps the frames
        // from overtaking or replacing one another.
        ASSERT_TRUE(waitUntil([&] { return model.history(1).value(0) != before; }));
        spinEventLoop(2ms); // distinct receipt times
    }
    // Camera 1 has received 12 pictures, one on request and 11 pushed, so the two oldest have left
    // the list.
    EXPECT_EQ(model.history(1).size(), 10);
    ASSERT_TRUE(waitUntil([&] {
        return model.history(1).first() == session->attributes()->state().cameraPicture.value(1);
    })) << "newest first";
    EXPECT_TRUE(QFileInfo(model.history(1).last()).isFile()) << "older files stay on disk";
    // Each camera has its own history; the pictures pushed for camera 1 did not touch this one.
    EXPECT_EQ(model.history(0).size(), 1);
}

TEST_F(RoiViewModelTest, UndecodableFramesBringThePlaceholderOnlyBeforeAnyPicture)
{
    ROISelectorViewModel model(*session->attributes(), *session->pictures(), api);
    QList<ImageData> images;
    QObject::connect(&model, &ROISelectorViewModel::image, [&](const ImageData& d) { images.append(d); });
    // initialize() is not called in this test, so the placeholder can only come from this failed
    // frame, and it carries that frame's camera id.
    device->pushFrame(pictureFrame("bm90IGEgcGljdHVyZQ==", 0));
    ASSERT_TRUE(waitUntil([&] { return !images.isEmpty(); }));
    EXPECT_EQ(images.first().source, "default");
    EXPECT_EQ(images.first().cameraId, 0);

    // An oversized frame (over 8 MiB of text) is not decoded; the next picture is shown.
    const std::string huge(9 * 1024 * 1024, 'A');
    device->pushFrame(pictureFrame(huge, 0));
    device->pushFrame(pictureFrame(jpegBase64(Qt::green).toStdString(), 0));
    ASSERT_TRUE(waitUntil([&] { return images.size() >= 2; }));
    // Gives an unwanted extra placeholder time to arrive before the count is checked.
    spinEventLoop(300ms);
    ASSERT_EQ(images.size(), 2) << "no placeholder once something was shown";
    EXPECT_EQ(images.last().source, "websocket");
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("处理图片数据时出错: ")));
}

TEST_F(RoiViewModelTest, CameraChoiceIsSentOnceAndFollowsOtherViews)
{
    ROISelectorViewModel model(*session->attributes(), *session->pictures(), api);
    QSignalSpy changes(&model, &ROISelectorViewModel::cameraChanged);
    // Camera 0 is already the choice, so choosing it again announces nothing.
    model.updateSelectedCameraId(0);
    EXPECT_EQ(changes.count(), 0);
    model.updateSelectedCameraId(1);
    EXPECT_EQ(changes.count(), 1);
    // The choice reaches the shared attribute state within the call, without the event loop.
    EXPECT_EQ(session->attributes()->state().selectedCameraId, 1);
    spinEventLoop(20ms);
    EXPECT_EQ(changes.count(), 1) << "the holder's echo is not announced again";
    session->attributes()->selectedCameraId(0);
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 2; }));
    EXPECT_EQ(model.selectedCameraId(), 0);

    // A request that fails after the view model went logs only that.
    device->faults().httpStatus = 500;
    clearLogs();
    auto doomed = std::make_unique<ROISelectorViewModel>(*session->attributes(), *session->pictures(), api);
    // A QCoro task runs at once up to its first suspension, so the request is already under way
    // when the view model is destroyed. The rest of the coroutine then runs without it and must
    // not touch its members.
    QCoro::Task<> request = doomed->getLatestPicture();
    doomed.reset();
    runTask(std::move(request));
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("ViewModel已经被销毁，忽略获取图片错误")));
    EXPECT_FALSE(testsupport::logged(LogLevel::debug, QStringLiteral("获取最新图片失败: ")));
}
