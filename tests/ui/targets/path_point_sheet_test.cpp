// The J4 "Path & Point Management" sheet against the simulated device: its views, the
// removals and the move with their refusals, and the fetches it makes (none on redraws).

#include "cruise_test_support.h"

#include "kit/kit_bottom_sheet.h"
#include "ui/targets/path_point_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The two counters stand in for the page's callbacks, so a test can see how often the sheet called
// back without building the page.
class PathPointSheetTest : public CruiseSessionTest {
protected:
    // Overrides the model for the simulated device, since this sheet belongs to the J4 family.
    QString model() const override { return QStringLiteral("J4R"); }

    // Opens a sheet and returns once it has left the loading view, whichever view follows. It uses
    // EXPECT because ASSERT can't be used in a function that returns a value.
    PathPointSheet* open(QString speed = QStringLiteral("12"))
    {
        PathPointSheet::Inputs inputs;
        inputs.speedText = [speed] { return speed; };
        inputs.updateMotorAngle = [this] { ++angleReads; };
        inputs.afterRemoval = [this] { ++removals; };
        inputs.timings = shortTimings();
        auto* sheet = new PathPointSheet(scope(), inputs, window.get());
        EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->view() != PathPointSheet::View::loading; }));
        // Widgets released with deleteLater can still be found by findChild. Flushing them here
        // keeps the tests from reading labels of the loading view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet;
    }
    // Counts since the last clearRequests, so the expected numbers depend on where a test clears
    // the list.
    int fetches() const { return int(device->rpcRequests(QStringLiteral("getCruisePaths")).size()); }
    int angleReads = 0;
    int removals = 0;
};

TEST_F(PathPointSheetTest, ListsPathsAndPointsByIdAndFetchesOnlyOnOpeningAndRemovals)
{
    // Cleared before opening, so the sheet's first fetch is counted as 1.
    device->clearRequests();
    PathPointSheet* sheet = open();
    ASSERT_EQ(sheet->view(), PathPointSheet::View::list);
    QList<std::int64_t> ids;
    for (const CruisePath& p : sheet->paths())
        ids << p.id;
    // The ids have a gap at 5, so an index into paths() is not an id: path 4 is at index 3.
    EXPECT_EQ(ids, (QList<std::int64_t> {1, 2, 3, 4, 6}));
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("noPoints_2")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("pathCard_4"))
                  ->findChild<QLabel*>(QStringLiteral("pointCount"))
                  ->text(),
        QStringLiteral("Contains 3 cruise points"));
    EXPECT_EQ(fetches(), 1);

    window->show();
    window->resize(500, 600);
    sheet->resize(400, 300);
    // Two language changes force the texts to be redrawn and leave English set, which the toast
    // texts below depend on.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    AppLocalizer::instance().setLanguage(Language::en_US);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(fetches(), 1);

    testsupport::runTask(sheet->deletePoint(4, 1));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("removeTargetCruisePath"))[0].params,
        Json::parse(R"({"cruisingPath":4,"cruisingPoint":1,"targets":null})"));
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
    // Both conditions are needed. Right after the removal the old list may still be showing, so
    // the view alone could pass too early.
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->view() == PathPointSheet::View::list && fetches() == 2; }));
    EXPECT_EQ(sheet->paths()[3].cruisePoints.size(), 2);

    // A path goes alone (its fallback paths stay).
    testsupport::runTask(sheet->deletePath(1));
    // Index 1 is the second removal since the requests were cleared. The null point is what asks
    // for the whole path.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("removeTargetCruisePath"))[1].params,
        Json::parse(R"({"cruisingPath":1,"cruisingPoint":null,"targets":null})"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return fetches() == 3 && sheet->view() == PathPointSheet::View::list; }));
    EXPECT_EQ(sheet->paths().size(), 4);
}

// In a large window the sheet shows every path and point at once, where it used to stay
// about 190 high and show two or three rows.
TEST_F(PathPointSheetTest, TheSheetIsAsTallAsItsPathsNeed)
{
    // The height of 1000 makes the 85 % limit 850, the number used below.
    window->resize(1600, 1000);
    window->show();
    PathPointSheet::Inputs inputs;
    inputs.timings = shortTimings();
    KitBottomSheet* host = showPathPointSheet(window.get(), scope(), inputs);
    auto* sheet = host->findChild<PathPointSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->view() == PathPointSheet::View::list; }));
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // As tall as the paths and points ask for, at most 85 % of the window.
    const auto fitted = [&] {
        const int asked = host->panel()->layout()->totalHeightForWidth(host->panel()->width());
        // The lower bound of 400 keeps a short view, such as one still loading, from counting as
        // fitted.
        return asked > 400 && host->panel()->height() == std::min(asked, 850);
    };
    EXPECT_TRUE(testsupport::waitUntil(fitted))
        << "panel " << host->panel()->height() << ", sheet asks " << sheet->heightForWidth(sheet->width());

    // The smallest window: 85 % of it, the rest scrolls. With WY_SCREENSHOT_DIR set, the
    // sheet is drawn there in every language at both sizes.
    window->resize(640, 320);
    // 85 % of 320 is 272. The panel must follow the smaller window without being opened again.
    EXPECT_TRUE(testsupport::waitUntil([&] { return host->panel()->height() == 272; })) << host->panel()->height();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    // Without the variable no pictures are written and the loop is skipped, so a normal run leaves
    // no files behind.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        for (Language language : kAllLanguages) {
            AppLocalizer::instance().setLanguage(language);
            for (QSize size : {QSize(640, 320), QSize(1600, 1000)}) {
                window->resize(size);
                // The new size and texts take effect through the event loop, so the picture has to
                // wait for it.
                testsupport::spinEventLoop(std::chrono::milliseconds(50));
                window->grab().save(QStringLiteral("%1/j4_path_sheet_%2_%3.png")
                                        .arg(dir, languageLocaleTag(language))
                                        .arg(size.width()));
            }
        }
        // The localizer is shared by the whole process. Left in the last language, it would break
        // later tests that compare English texts.
        AppLocalizer::instance().setLanguage(Language::en_US);
    }
    host->dismiss();
}

// In the sheet's 450 width and the application's 14 px font the sheet fits in every
// language: nothing runs off the right edge, the title keeps its larger size.
TEST_F(PathPointSheetTest, TheSheetFitsItsWidthInEveryLanguage)
{
    // The font is set for the whole application, so the old one is kept here and put back at the
    // end. The checks between are EXPECTs, which don't leave the test early.
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(14);
    QApplication::setFont(font);
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    window->show();
    PathPointSheet* sheet = open();
    sheet->resize(450, 700);
    sheet->show();
    for (Language language : kAllLanguages) {
        AppLocalizer::instance().setLanguage(language);
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        const std::string where = languageLocaleTag(language).toStdString();
        // A minimum width above 450 would mean that some row can't shrink to the sheet's width in
        // this language.
        EXPECT_LE(sheet->minimumSizeHint().width(), 450) << where;
        for (QScrollArea* scroll : sheet->findChildren<QScrollArea*>()) {
            // A hidden scroll area may not have been laid out for the current width, so its scroll
            // bar says nothing useful.
            if (!scroll->isVisible())
                continue;
            // A maximum of 0 means there is nothing to scroll sideways. The message gives both
            // widths, which shows by how much a language overflows.
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                << where << ": " << scroll->widget()->minimumSizeHint().width() << " wide in "
                << scroll->viewport()->width();
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
    QApplication::setFont(before);
}

TEST_F(PathPointSheetTest, ARefusedRemovalToastsAndFetchesAgain)
{
    PathPointSheet* sheet = open();
    refuse({QStringLiteral("removeTargetCruisePath")});
    // Drops the fetch made on opening, so the count below starts at the one that follows the
    // refused removal.
    device->clearRequests();
    testsupport::runTask(sheet->deletePath(2));
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));
    // The sheet reads the paths again even after a refusal, so it shows what the device really
    // holds.
    EXPECT_TRUE(testsupport::waitUntil([&] { return fetches() == 1; }));
    testsupport::runTask(sheet->deletePoint(1, 0));
    EXPECT_TRUE(testsupport::waitUntil([&] { return fetches() == 2; }));
    EXPECT_EQ(removals, 2); // the page's filter card is told each time
}

TEST_F(PathPointSheetTest, AFailedFetchShowsTheErrorViewAndNoPathsTheEmptyView)
{
    // Set before opening, so the very first fetch fails and there is no earlier list to fall back
    // on.
    refuse({QStringLiteral("getCruisePaths")});
    PathPointSheet* sheet = open();
    EXPECT_EQ(sheet->view(), PathPointSheet::View::failed);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("failedView"))->text(), QStringLiteral("Failed"));

    device->faults() = {};
    // The paths are removed on the device itself, past the sheet. The sheet learns of it only
    // through the explicit fetch below.
    for (std::int64_t id : {1, 2, 3, 4, 6})
        device->device().call(QStringLiteral("removeTargetCruisePath"),
            Json {{"cruisingPath", id}, {"cruisingPoint", nullptr}, {"targets", nullptr}});
    testsupport::runTask(sheet->fetch());
    EXPECT_EQ(sheet->view(), PathPointSheet::View::empty);
}

TEST_F(PathPointSheetTest, MoveTurnsBothMotorsAndFollowsAFailureWithAnAngleReadAndAPicture)
{
    // The speed text is not a number, so the moves go out with the default of 20.0.
    PathPointSheet* sheet = open(QStringLiteral("abc"));
    // This is a copy, so it stays valid for the second move whatever the sheet does with its list.
    const CruisePoint point = sheet->paths()[3].cruisePoints[1]; // path 4, point 1
    device->clearRequests();
    testsupport::runTask(sheet->moveToPoint(point));
    const auto moves = device->rpcRequests(QStringLiteral("wyMoveMotor"));
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0].params, Json::parse(R"({"motorId":1,"angle":20.0,"vel":20.0})"));
    EXPECT_EQ(moves[1].params, Json::parse(R"({"motorId":2,"angle":135.0,"vel":20.0})"));
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
    // A successful move asks for no angle read. Only the failure below raises the count.
    EXPECT_EQ(angleReads, 0);

    refuse({QStringLiteral("wyMoveMotor")});
    device->clearRequests();
    testsupport::runTask(sheet->moveToPoint(point));
    // Both motors are still sent their move when the device refuses, so the first refusal does not
    // stop the second call.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyMoveMotor")).size(), 2);
    // Two refused moves lead to a single angle read, not one for each motor.
    EXPECT_EQ(angleReads, 1);
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));
    // The picture is asked for on its own after the failure, so the request may arrive only after
    // the task has ended.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto pictures = device->rpcRequests(QStringLiteral("wyGetLatestPicture"));
        return pictures.size() == 1 && pictures[0].params["cameraId"] == 0;
    }));
}

} // namespace
