// The fixed models' ROI selector on the simulated device's full-size pictures: select,
// drag and resize a ROI with the mouse ("setTarget" once, at the gesture's end), a
// refused move put back with its toast, following a target chosen on the other camera,
// calibration mode, the tiled view and saving what is shown.
#include "state/state_test_fixture.h"

#include "app/l10n/app_localizer.h"
#include "kit/kit_toast.h"
#include "kit/picture_decoder.h"
#include "model/target.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/multi_camera_roi_selector.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

class MultiCameraSelectorTest : public StateTest {
protected:
    // Opens the session but not the selector: each test calls open() itself, so the calibration
    // test can switch the mode on first.
    void SetUp() override
    {
        StateTest::SetUp();
        AppLocalizer::instance().setLanguage(Language::en_US);
        device->device().setLargePictures(true);
        DeviceSession::Options o = shortSessionWaits();
        o.decodePicture = decodeJpegPicture;
        session = openSession(api, o);
        runTask(session->targets()->requestTargets());
        // Tests start only once the device counts a push connection, so none of them runs while
        // the session is still connecting.
        ASSERT_TRUE(waitUntil([&] { return device->pushConnectionCount() > 0; }));
    }

    void TearDown() override
    {
        // The selector holds pointers into the session, so it has to go first.
        selector.reset();
        // Pictures still being decoded on the worker threads end before the session.
        spinEventLoop(300ms);
        QThreadPool::globalInstance()->waitForDone();
        session.reset();
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    // Builds the selector and returns once camera 0's real picture is laid out. Before that, at()
    // would map points through the placeholder's 4:3 rectangle and clicks would land elsewhere.
    void open()
    {
        MultiCameraROISelector::Inputs in;
        in.targets = session->targets();
        in.device = session->attributes();
        in.pictures = session->pictures();
        in.api = &api;
        in.cameraIds = {0, 1};
        in.maxSize = QSizeF(640, 480);
        // Counts the calls, which lets the drag test check that a whole gesture reports one
        // change.
        in.onChanged = [this](const QList<RoiEntry>&) { ++changes; };
        selector = std::make_unique<MultiCameraROISelector>(in);
        selector->resize(640, 480);
        selector->show();
        // The rectangle is tested for emptiness before its sides are divided. The limit 1.7 lies
        // between 4:3 (1.33) and 16:9 (1.78).
        ASSERT_TRUE(waitUntil([&] {
            return selector->hasPicture(0) && selector->canvas()->width() > 0
                && !selector->gesture().shownRect().isEmpty()
                && selector->gesture().shownRect().width() / selector->gesture().shownRect().height() > 1.7;
        })) << "the camera's own 16:9 picture is shown";
    }

    // The canvas point of a picture point in the 640 by 480 view space.
    QPoint at(const QPointF& view) const
    {
        const QRectF shown = selector->gesture().shownRect();
        // toPoint rounds to whole pixels. With 480 view units on 360 pixels of height, one pixel
        // is 1.33 units, which is why positions are compared with a tolerance of 1.5.
        return QPointF(shown.left() + view.x() * shown.width() / 640, shown.top() + view.y() * shown.height() / 480)
            .toPoint();
    }

    // Throws when the camera has no target, since a reference has to refer to something; the test
    // then fails at once.
    const Target& firstOfCamera(std::int64_t camera) const
    {
        for (const Target& t : session->targets()->state().targets) {
            if (t.cameraId == camera)
                return t;
        }
        throw std::runtime_error("no target on the camera");
    }

    // The ROI as the simulated device stores it, in device pixels, so it shows what was really
    // sent.
    Json deviceRoi(const QString& id) const
    {
        for (const Json& t : device->device().targets()) {
            if (t.value("targetId", "") == id.toStdString())
                return t["roi"];
        }
        return {};
    }

    WyApiClient api;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<MultiCameraROISelector> selector;
    int changes = 0;
};

TEST_F(MultiCameraSelectorTest, DragMovesTheRoiAndSendsItOnceAtTheEnd)
{
    open();
    // A copy, so the values from before the drag stay at hand for comparison after the session's
    // list has changed.
    const Target target = firstOfCamera(0);
    const QRectF before = roi2rect(target.roi);
    RoiCanvas* canvas = selector->canvas();
    device->clearRequests();

    QTest::mousePress(canvas, Qt::LeftButton, {}, at(before.center()));
    // The press alone selects the target; the drag then works on the selected ROI.
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().selectedTargetId == target.targetId; }));
    for (int step = 1; step <= 5; ++step) {
        // Five steps of (8, 4) end at (40, 20), the same point as the release. A move event names
        // no button as changed and the left one as held, which is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, at(before.center() + QPointF(8 * step, 4 * step)),
            canvas->mapToGlobal(QPoint()), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "setTarget"), 0) << "nothing is sent while dragging";
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(before.center() + QPointF(40, 20)));
    // The callback has run by the time the release returns, so no wait is needed, while the
    // request below travels to the device and has to be waited for.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "setTarget") == 1; }));
    const QRectF moved = *selector->gesture().selectedRect();
    EXPECT_NEAR(moved.left() - before.left(), 40, 1.5);
    EXPECT_NEAR(moved.top() - before.top(), 20, 1.5);
    EXPECT_NEAR(moved.width(), before.width(), 0.5) << "the size stays (device pixels are whole)";
    EXPECT_NEAR(moved.height(), before.height(), 0.5);
    // On a picture 3840 pixels wide, 40 view units are 240 device pixels; the limit of 200 leaves
    // room for rounding.
    ASSERT_TRUE(waitUntil([&] { return deviceRoi(target.targetId).value("x", 0) > target.roi.x + 200; }))
        << "the device holds the moved ROI (device pixels)";

    // A resize from the corner zone just beyond the bottom-right corner.
    device->clearRequests();
    // Three units outside the corner, where a press resizes instead of moving. For a QRectF,
    // bottomRight is exactly left plus width and top plus height, without the one pixel offset of
    // QRect.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(moved.bottomRight() + QPointF(3, 3)));
    QMouseEvent grow(QEvent::MouseMove, at(moved.bottomRight() + QPointF(33, 23)), canvas->mapToGlobal(QPoint()),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &grow);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(moved.bottomRight() + QPointF(33, 23)));
    const QRectF grown = *selector->gesture().selectedRect();
    // The corner opposite the dragged one must not move at all, so it is compared exactly. The
    // pointer went from 3 to 33 units beyond the corner, hence 30 more in width.
    EXPECT_EQ(grown.topLeft(), moved.topLeft());
    EXPECT_NEAR(grown.width() - moved.width(), 30, 1.5);
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "setTarget") == 1; }));

    // A tap on picture area outside every ROI clears the selection; nothing is moved.
    device->clearRequests();
    // A point near the lower left edge, still on the picture.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(QPointF(5, 470)));
    ASSERT_TRUE(waitUntil([&] { return !session->targets()->state().selectedTargetId.has_value(); }));
    spinEventLoop(100ms);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "setTarget"), 0);
}

TEST_F(MultiCameraSelectorTest, RefusedMoveComesBackWithItsToast)
{
    open();
    const Target target = firstOfCamera(0);
    const QRectF before = roi2rect(target.roi);
    // The fault is set after open() and limited to setTarget, so the session and its pictures load
    // normally and only the move is refused.
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().onlyMethods = {QStringLiteral("setTarget")};
    RoiCanvas* canvas = selector->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(before.center()));
    QMouseEvent move(QEvent::MouseMove, at(before.center() + QPointF(60, 0)), canvas->mapToGlobal(QPoint()),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(before.center() + QPointF(60, 0)));
    ASSERT_TRUE(waitUntil([&] {
        // The search starts at the window, so the toast is found whichever widget inside it is the
        // parent.
        const auto toasts = selector->window()->findChildren<KitToast*>();
        return !toasts.isEmpty() && toasts.first()->text() == QStringLiteral("Failed to move target");
    }));
    // This comes after the toast, when the refusal has been handled; checked earlier, it could
    // look at the ROI still in its dragged place. selectedRect may be empty for a moment, so it is
    // tested before use.
    ASSERT_TRUE(waitUntil([&] {
        const auto& rect = selector->gesture().selectedRect();
        return rect && std::abs(rect->left() - before.left()) < 0.5;
    })) << "the old ROI is back in the selector";
}

TEST_F(MultiCameraSelectorTest, FollowsATargetChosenOnTheOtherCameraAndOffersTiles)
{
    open();
    const Target other = firstOfCamera(1);
    device->clearRequests();
    // Selects through the session, not with the mouse, since the target's camera is not the one
    // shown.
    session->targets()->targetSelected(other.targetId);
    ASSERT_TRUE(waitUntil([&] { return selector->shownCamera() == 1; }));
    EXPECT_EQ(selector->gesture().selectedId(), other.targetId);
    EXPECT_EQ(session->attributes()->state().selectedCameraId, 1);
    // One picture request for each of the two cameras, not just for the one switched to.
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "wyGetLatestPicture") == 2; }));
    for (const RoiEntry& e : selector->gesture().entries())
        EXPECT_NE(e.id, firstOfCamera(0).targetId) << "only the shown camera's targets";

    selector->setViewMode(MultiCameraROISelector::ViewMode::tiled);
    // findChildren also looks into nested widgets, so the two found are the camera tiles and
    // nothing else.
    EXPECT_EQ(selector->tiles()->findChildren<QWidget*>().size(), 2);
    // The result carries either a path or an error text, so callers can tell failure by a
    // non-empty error.
    const MultiCameraROISelector::SaveResult tiled = selector->saveImage();
    EXPECT_TRUE(tiled.path.isEmpty());
    EXPECT_FALSE(tiled.error.isEmpty()) << "no single view to capture in the tiled view";

    selector->setViewMode(MultiCameraROISelector::ViewMode::single);
    const MultiCameraROISelector::SaveResult saved = selector->saveImage();
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    // Only the start of the name is fixed here; what follows the device id is left open.
    EXPECT_TRUE(QFileInfo(saved.path).fileName().startsWith(QStringLiteral("canvas_") + deviceId() + "_"));
    const QImage image(saved.path);
    // The file holds the view as drawn on the canvas, so it has the canvas size and not that of
    // the camera's picture.
    EXPECT_EQ(image.size(), selector->canvas()->size());
}

TEST_F(MultiCameraSelectorTest, CalibrationModeEditsTheOneRectangle)
{
    // The rectangle and the mode are set before open(), so the selector has to pick both up when
    // it is built, not from a later change.
    session->attributes()->calibrationRectChanged(QRectF(100, 100, 200, 150));
    session->attributes()->updateFactoryCalibrationMode(true);
    open();
    ASSERT_EQ(selector->gesture().entries().size(), 1);
    EXPECT_EQ(selector->gesture().entries().first().label, QStringLiteral("Calibration"));
    device->clearRequests();
    RoiCanvas* canvas = selector->canvas();
    // The press is at the rectangle's centre and the drag goes 30 units right, so its left edge
    // moves from 100 to 130.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(QPointF(200, 175)));
    QMouseEvent move(
        QEvent::MouseMove, at(QPointF(230, 175)), canvas->mapToGlobal(QPoint()), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(QPointF(230, 175)));
    // The moved rectangle ends up in the device attributes' state, while a target's ROI would go
    // out with setTarget.
    ASSERT_TRUE(waitUntil([&] { return std::abs(session->attributes()->state().calibrationRect.left() - 130) < 1.5; }));
    spinEventLoop(100ms);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "setTarget"), 0);
}
