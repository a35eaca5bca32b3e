// The fixed models' target manager page offscreen against the simulated device: the
// cards of the selected camera, selecting from a card or by dragging a ROI ("setTarget"
// at the gesture's end), the search, the reference-point, initialise and delete
// confirmations, and an initialisation whose result never comes failing at the check.
#include "state/state_test_fixture.h"

#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/device_home/device_home_config.h"
#include "ui/roi/multi_camera_roi_selector.h"
#include "ui/roi/picture_decoder.h"
#include "ui/targets/target_manager_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

class TargetManagerPageTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        AppLocalizer::instance().setLanguage(Language::en_US);
        device->device().setLargePictures(true);
        auto config = std::make_shared<DeviceHomeConfig>();
        config->api = &api;
        DeviceSession::Options o = shortSessionWaits();
        o.decodePicture = decodeJpegPicture;
        session = openSession(api, o);
        runTask(session->targets()->requestTargets());
        ASSERT_TRUE(waitUntil([&] { return session->attributes()->state().deviceAttribute.has_value(); }));
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        page = new M4RTargetManage(DeviceScope::of(*session, config), {300ms, 100ms}, window.get());
        page->resize(900, 800);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return page->selector()->hasPicture(0); }));
    }

    void TearDown() override
    {
        window.reset();
        spinEventLoop(300ms);
        QThreadPool::globalInstance()->waitForDone();
        session.reset();
        spinEventLoop(20ms);
        StateTest::TearDown();
    }

    QStringList cardIds() const
    {
        QStringList ids;
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (w->objectName().startsWith("targetCard_"))
                ids << w->objectName().mid(11);
        }
        ids.sort();
        return ids;
    }

    QWidget* card(const QString& id) const { return page->findChild<QWidget*>("targetCard_" + id); }

    // Answers the open confirmation with its confirm button.
    void confirm(const QString& expectedMessage)
    {
        KitDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<KitDialog*>(w); d && d->isVisible())
                    dialog = d;
            }
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->message(), expectedMessage);
        dialog->confirmButton()->click();
        spinEventLoop(20ms);
    }

    WyApiClient api;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<QWidget> window;
    M4RTargetManage* page = nullptr;
};

TEST_F(TargetManagerPageTest, CardsFollowTheCameraSearchAndSelection)
{
    EXPECT_EQ(page->title(), "Target management-M4R");
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01", "T02"}); }));
    page->findChild<QLineEdit*>("targetSearch")->setText("T02");
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T02"}); }));
    page->findChild<QLineEdit*>("targetSearch")->clear();
    ASSERT_TRUE(waitUntil([&] { return cardIds().size() == 2; }));

    // A tap on a card selects its target and its ROI.
    QTest::mouseClick(card("T02"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return page->selector()->gesture().selectedId() == QStringLiteral("T02"); }));

    // The other camera's targets once that camera is chosen.
    session->attributes()->selectedCameraId(1);
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T03", "T04"}); }));
}

TEST_F(TargetManagerPageTest, DraggingARoiSendsItOnceAtTheEnd)
{
    RoiCanvas* canvas = page->selector()->canvas();
    const QRectF shown = page->selector()->gesture().shownRect();
    const RoiEntry entry = page->selector()->gesture().entries().first();
    const auto at = [&](const QPointF& p) {
        return QPointF(shown.left() + p.x() * shown.width() / 640, shown.top() + p.y() * shown.height() / 480)
            .toPoint();
    };
    device->clearRequests();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(entry.rect.center()));
    QMouseEvent move(QEvent::MouseMove, at(entry.rect.center() + QPointF(30, 10)), canvas->mapToGlobal(QPoint()),
        Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(entry.rect.center() + QPointF(30, 10)));
    ASSERT_TRUE(waitUntil([&] { return testsupport::rpcCount(device->requests(), "setTarget") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return session->targets()->state().selectedTargetId == entry.id; }));
    ASSERT_TRUE(waitUntil([&] { return card(entry.id) && card(entry.id)->styleSheet().contains("2px"); }))
        << "the card of the dragged ROI is marked";
}

TEST_F(TargetManagerPageTest, ConfirmedInitialisationWithoutResultFailsAtTheCheck)
{
    device->device().setRefPointResultDelayMs(-1);
    device->device().setClockDriftMs(-60000);
    ASSERT_TRUE(waitUntil([&] { return card("T01") != nullptr; }));
    card("T01")->findChild<KitButton*>("initialize")->click();
    confirm("Are you sure to initialize target T01?");
    ASSERT_TRUE(waitUntil([&] { return card("T01") && card("T01")->findChild<QWidget*>("initializing"); }));
    ASSERT_TRUE(waitUntil([&] {
        const auto* button = card("T01") ? card("T01")->findChild<KitButton*>("initialize") : nullptr;
        return button && button->text() == "Init failed";
    }));
}

TEST_F(TargetManagerPageTest, ReferencePointAndDeleteGoToTheDevice)
{
    ASSERT_TRUE(waitUntil([&] { return card("T01") && card("T02"); }));
    card("T01")->findChild<KitButton*>("refPoint")->click();
    confirm("Set T01 as Reference Point?");
    ASSERT_TRUE(waitUntil([&] {
        for (const Json& t : device->device().targets())
            if (t.value("targetId", "") == "T01")
                return t.value("basePoint", false) == true;
        return false;
    }));
    ASSERT_TRUE(waitUntil(
        [&] { return card("T01") && card("T01")->findChild<KitButton*>("refPoint")->text() == "Unset Ref. Point"; }));

    ASSERT_TRUE(waitUntil([&] { return card("T02") != nullptr; }));
    card("T02")->findChild<KitButton*>("delete")->click();
    confirm("Are you sure to delete target \"T02\"? This operation is irrevocable.");
    ASSERT_TRUE(waitUntil([&] { return cardIds() == QStringList({"T01"}); }));
}
