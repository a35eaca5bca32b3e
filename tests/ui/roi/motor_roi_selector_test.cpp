// The ROI selectors of the motorised families on the simulated device: the cruise
// filter, a transition ROI saved as the target's transition ROI, zoom beyond 8, and on
// the two-camera family following the selected target to its camera.
#include "state/state_test_fixture.h"

#include "app/l10n/app_localizer.h"
#include "kit/picture_decoder.h"
#include "model/target.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/logic/motor_roi_rules.h"
#include "ui/roi/motor_roi_selectors.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Labels rather than ids, because the apostrophe that marks a transition target is part of the
// label.
QStringList labels(const QList<RoiEntry>& entries)
{
    QStringList out;
    for (const RoiEntry& e : entries)
        out << e.label.value_or(QString());
    return out;
}

// The device's targets with their cruise fields replaced: {id, camera, path, point,
// transition points}.
struct Placement {
    // The fields are filled by position in the tests: {"T02", 0, 1, 1, {0}} is camera 0, path 1,
    // point 1, and also a transition target of point 0. Path and point are plain numbers here, so
    // each placed target has both.
    const char* id;
    int camera;
    std::int64_t path;
    std::int64_t point;
    std::vector<std::int64_t> transitions {};
};

} // namespace

class MotorSelectorTest : public StateTest {
protected:
    // The order matters. The selector goes first because it works on the session's objects, then
    // queued events and picture decoding on the worker threads get time to finish, and only then
    // is the session destroyed. The base class takes its part down last.
    void TearDown() override
    {
        selector.reset();
        spinEventLoop(300ms);
        QThreadPool::globalInstance()->waitForDone();
        session.reset();
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    void place(const std::vector<Placement>& placements)
    {
        // The first seeded target serves as the template for every placed one, so the device needs
        // at least one. All copies share its ROI and settings and differ only in the fields set
        // below.
        const Json seeded = device->device().targets();
        Json targets = Json::array();
        for (const Placement& p : placements) {
            Json t = seeded[0];
            t["targetId"] = p.id;
            t["cameraId"] = p.camera;
            t["cruisingPath"] = p.path;
            t["cruisingPoint"] = p.point;
            // An empty list is written as JSON null, not as an empty array.
            t["transitionRelation"] = p.transitions.empty() ? Json() : Json(p.transitions);
            // Without a stored transition ROI the selector has to fall back to the default square,
            // which the J3 test relies on.
            t.erase("traRoi");
            targets.push_back(t);
        }
        device->device().setTargets(targets);
    }

    // The targets are placed before the session opens and requests them, so the session's first
    // list is already the arranged one. The function returns void because ASSERT_TRUE can only be
    // used in such functions.
    void openSessionWith(const std::vector<Placement>& placements)
    {
        AppLocalizer::instance().setLanguage(Language::en_US);
        device->device().setLargePictures(true);
        place(placements);
        DeviceSessionOptions o = shortSessionWaits();
        // The large pictures are JPEG data, and this decoder turns them into the 16:9 images that
        // devicePictureShown waits for.
        o.decodePicture = decodeJpegPicture;
        session = openSession(api, o);
        runTask(session->targets()->requestTargets());
        ASSERT_TRUE(waitUntil([&] { return device->pushConnectionCount() > 0; }));
    }

    // The selector gets pointers to objects the fixture owns, so session must be open before this
    // is called and must outlive the selector.
    MultiCameraROISelector::Inputs inputs(QList<std::int64_t> cameraIds)
    {
        MultiCameraROISelector::Inputs in;
        in.targets = session->targets();
        in.device = session->attributes();
        in.pictures = session->pictures();
        in.api = &api;
        in.cameraIds = std::move(cameraIds);
        in.maxSize = QSizeF(640, 480);
        // These tests read the entries from the gesture directly, so the change callback does
        // nothing.
        in.onChanged = [](const QList<RoiEntry>&) {};
        return in;
    }

    void show()
    {
        selector->resize(640, 480);
        selector->show();
    }

    // The device's own 16:9 picture of the shown camera is on screen (the placeholder is 4:3).
    bool devicePictureShown() const
    {
        const QRectF shown = selector->gesture().shownRect();
        // 16:9 is about 1.78 and 4:3 about 1.33, so 1.7 separates them. The empty check comes
        // before the division, which would otherwise use a height of zero.
        return selector->canvas()->width() > 0 && !shown.isEmpty() && shown.width() / shown.height() > 1.7;
    }

    // Maps a point of the 640 by 480 view space to a canvas pixel. With the picture shown at (0,
    // 60) and 640 by 360 in size, view (320, 240) becomes (320, 60 + 240 * 360 / 480) = (320,
    // 240). The shown rectangle is read on each call, so the result holds only until zoom or
    // layout changes.
    QPoint at(const QPointF& view) const
    {
        const QRectF shown = selector->gesture().shownRect();
        return QPointF(shown.left() + view.x() * shown.width() / 640, shown.top() + view.y() * shown.height() / 480)
            .toPoint();
    }

    // The angle is in Qt's unit, where a usual wheel notch is 120, so 2400 stands for 20 notches.
    // Positive values zoom in.
    void wheel(int angle)
    {
        RoiCanvas* canvas = selector->canvas();
        const QPointF centre = QRectF(canvas->rect()).center();
        QWheelEvent event(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        // sendEvent delivers at once and leaves ownership here, so the event can live on the stack
        // and the new zoom can be checked right after the call.
        QApplication::sendEvent(canvas, &event);
    }

    // Reads what the simulated device holds, not the session's copy. An unknown id gives JSON
    // null, on which contains() is false, so the result can be polled.
    Json deviceTarget(const char* id) const
    {
        for (const Json& t : device->device().targets()) {
            if (t.value("targetId", "") == id)
                return t;
        }
        return {};
    }

    // Members are destroyed in reverse order, so the selector goes before the session and the
    // session before the api it was opened with.
    WyApiClient api;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<MultiCameraROISelector> selector;
};

class J3SelectorTest : public MotorSelectorTest {
protected:
    QString model() const override { return QStringLiteral("J3"); }
};

class J4SelectorTest : public MotorSelectorTest {
protected:
    QString model() const override { return QStringLiteral("J4R"); }
};

TEST_F(J3SelectorTest, ShowsTheCruisePointAndSavesATransitionRoiAsTraRoi)
{
    // For path 1 and point 0, T01 matches directly and T02 through its transition list. T03 is on
    // the path but has no transition to point 0, and T04 is on path 2.
    openSessionWith({{"T01", 0, 1, 0}, {"T02", 0, 1, 1, {0}}, {"T03", 0, 1, 1}, {"T04", 0, 2, 0}});
    // The raw pointer is kept for setCruiseSelection, which is called on the derived type. The
    // unique_ptr owns the object, so the pointer is good until TearDown.
    auto* j3 = new J3MultiCameraROISelector(inputs({}));
    selector.reset(j3);
    show();
    ASSERT_TRUE(waitUntil([&] { return devicePictureShown(); }));
    EXPECT_TRUE(selector->gesture().entries().isEmpty()) << "no ROIs without a cruise point";
    EXPECT_EQ(selector->controlBar()->findChild<QToolButton*>(QStringLiteral("viewMode")), nullptr);

    // The entries are rebuilt inside the call, so they can be compared without waiting.
    j3->setCruiseSelection(1, 0);
    EXPECT_EQ(labels(selector->gesture().entries()), (QStringList {"T01", "'T02"}));
    EXPECT_EQ(selector->gesture().entries().at(1).rect, motorroi::kDefaultTransitionRect);

    // A tap on the transition ROI selects it and saves the default square as its traRoi.
    device->clearRequests();
    QTest::mouseClick(selector->canvas(), Qt::LeftButton, {}, at(motorroi::kDefaultTransitionRect.center()));
    EXPECT_EQ(selector->gesture().selectedId(), QStringLiteral("T02"));
    // Waiting on the device's own target shows that the request arrived and was applied, not just
    // that the selector changed.
    ASSERT_TRUE(waitUntil([&] { return deviceTarget("T02").contains("traRoi"); }));
    const Json tra = deviceTarget("T02")["traRoi"];
    // The default square in device pixels, scaled by 6 across and 4.5 down: x 245 * 6 = 1470,
    // width 150 * 6 = 900, height 150 * 4.5 = 675.
    EXPECT_EQ(tra["x"], 1470);
    EXPECT_EQ(tra["y"], 742);
    EXPECT_EQ(tra["width"], 900);
    EXPECT_EQ(tra["height"], 675);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "setTarget"), 1);

    // Zoom never below 1 and beyond the fixed models' 8.
    wheel(2400);
    EXPECT_GT(selector->gesture().zoom(), 8.0);
    // Twice the way back, so the zoom would pass 1 if it were not limited there.
    wheel(-4800);
    EXPECT_DOUBLE_EQ(selector->gesture().zoom(), 1.0);

    // Without a point the ROIs and the selection go.
    j3->setCruiseSelection(1, std::nullopt);
    EXPECT_TRUE(selector->gesture().entries().isEmpty());
    EXPECT_FALSE(selector->gesture().selectedId().has_value());

    // Calibration mode shows the one calibration rectangle, whatever the cruise point,
    // and a tap on it sends no target.
    session->attributes()->calibrationRectChanged(QRectF(100, 100, 200, 150));
    session->attributes()->updateFactoryCalibrationMode(true);
    // The choice is made while calibration hides the targets; the last check of this test shows
    // that it was kept and takes effect when the mode ends.
    j3->setCruiseSelection(1, 0);
    ASSERT_EQ(labels(selector->gesture().entries()), (QStringList {"Calibration"}));
    device->clearRequests();
    // (200, 175) is the centre of the calibration rectangle: 100 + 200 / 2 and 100 + 150 / 2.
    QTest::mouseClick(selector->canvas(), Qt::LeftButton, {}, at(QPointF(200, 175)));
    // A request that must not come cannot be waited for, so the events run for a while before the
    // count is read.
    spinEventLoop(200ms);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "setTarget"), 0);
    EXPECT_EQ(session->attributes()->state().calibrationRect, QRectF(100, 100, 200, 150));
    session->attributes()->updateFactoryCalibrationMode(false);
    EXPECT_TRUE(labels(selector->gesture().entries()).contains(QStringLiteral("'T02")))
        << "the cruise point chosen meanwhile";
}

TEST_F(J4SelectorTest, FiltersByCruiseAndFollowsTheSelectedTargetsCamera)
{
    // Two targets on each camera. Path 1 leaves T01 on camera 0 but both T03 and T04 on camera 1,
    // so the lists before and after the switch differ.
    openSessionWith({{"T01", 0, 1, 0}, {"T02", 0, 2, 0}, {"T03", 1, 1, 0}, {"T04", 1, 1, 1}});
    auto* j4 = new J4MultiCameraROISelector(inputs(motorroi::cameraIdsForModel(QStringLiteral("J4R"))));
    selector.reset(j4);
    show();
    ASSERT_TRUE(waitUntil([&] { return devicePictureShown(); }));
    EXPECT_EQ(labels(selector->gesture().entries()), (QStringList {"T01", "T02"})) << "no path: every target";
    j4->setCruiseSelection(1, std::nullopt);
    EXPECT_EQ(labels(selector->gesture().entries()), (QStringList {"T01"}));

    // Zooming in first gives the later check of zoom 1 its meaning: the camera switch has to reset
    // it.
    wheel(2400);
    ASSERT_GT(selector->gesture().zoom(), 8.0);
    device->clearRequests();
    // The spy is set up before the selection, so it counts the switch from its start.
    QSignalSpy shown(selector.get(), &MultiCameraROISelector::shownCameraChanged);
    // The selection is made in the session, as another part of the program would do it, not by a
    // tap. T03 passes path 1, so the selector may follow it.
    session->targets()->targetSelected(QStringLiteral("T03"));
    ASSERT_TRUE(waitUntil([&] { return selector->shownCamera() == 1; }));
    EXPECT_EQ(session->attributes()->state().selectedCameraId, 1);
    EXPECT_EQ(selector->gesture().selectedId(), QStringLiteral("T03"));
    EXPECT_EQ(labels(selector->gesture().entries()), (QStringList {"T03", "T04"}))
        << "a path without point draws no transition target";
    EXPECT_DOUBLE_EQ(selector->gesture().zoom(), 1.0);
    EXPECT_EQ(selector->gesture().offset(), QPointF());
    // The extra time lets a second switch or a repeated picture request show up in the two exact
    // counts below.
    spinEventLoop(300ms);
    EXPECT_EQ(testsupport::rpcCount(device->requests(), "wyGetLatestPicture"), 2) << "one switch, every camera";
    EXPECT_EQ(shown.count(), 1);
    const auto* tag = selector->controlBar()->findChild<QToolButton*>(QStringLiteral("camera1"));
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->isChecked());

    // A point where the selected target is not shown: the list changes, the selection stays.
    j4->setCruiseSelection(1, 1);
    // T03 is at point 0 with no transitions, so point 1 hides it. Unlike J3 with no point chosen,
    // the selection is kept although its ROI is not drawn.
    EXPECT_EQ(labels(selector->gesture().entries()), (QStringList {"T04"}));
    EXPECT_EQ(selector->gesture().selectedId(), QStringLiteral("T03"));
}
