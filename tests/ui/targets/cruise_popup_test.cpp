// The cruise path popup of the single-camera motorised models against the simulated
// device: its layout of primary, fallback and orphan paths, each action with its
// requests, and each refusal.

#include "cruise_test_support.h"

#include "kit/kit_bottom_sheet.h"
#include "kit/kit_dialog.h"
#include "ui/targets/cruise_path_popup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Drives the cruise path popup against a simulated device and checks what it shows, what it sends
// and how it recovers when a request is refused. The usual course is to open the popup, wait for
// its first load, clear the recorded requests, run one action to its end, then compare the
// requests, the toast and the popup's path list. The device, window and session come from the base
// fixture and are shared by the helpers and tests. Requests must be cleared after the load and
// before the action, or the load's own getCruisePaths would be counted with the action's.
class CruisePopupTest : public CruiseSessionTest {
protected:
    // Waits for a finished load with at least one path, so a test of a device without paths has to
    // build its popup itself. The speed is captured by value because the popup asks for it later,
    // after this call has returned.
    ViewPathPopup* open(QList<int> motors = {1, 2}, QString speed = QStringLiteral("15"))
    {
        ViewPathPopup::Inputs inputs;
        inputs.speedText = [speed] { return speed; };
        inputs.motorIds = std::move(motors);
        inputs.timings = shortTimings();
        auto* popup = new ViewPathPopup(scope(), inputs, window.get());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !popup->loading() && !popup->paths().isEmpty(); }));
        return popup;
    }
    // The search goes through nested widgets too, so a fallback's card inside a primary's card is
    // found by its name. An unknown name gives nullptr.
    static QWidget* card(ViewPathPopup* popup, const QString& name) { return popup->findChild<QWidget*>(name); }
    // Returns nullptr when the card has no such button of its own, which the tests use to prove
    // that a control is absent.
    static QAbstractButton* button(QWidget* card, const QString& name)
    {
        // The card's own button (or one of its action row), not one of a nested card.
        for (QAbstractButton* b : card->findChildren<QAbstractButton*>(name)) {
            const QWidget* holder = b->parentWidget();
            // Two places count as the card's own: directly in it, or in a pathActions row that
            // sits directly in it. A nested card's row has that nested card as parent and is
            // passed over, so asking path 1 for moveUp cannot return path 3's arrow.
            if (holder == card || (holder->objectName() == "pathActions" && holder->parentWidget() == card))
                return b;
        }
        return nullptr;
    }
    // Gives the ids in the order of the popup's own list, which is flat: primaries, fallbacks and
    // orphans together.
    QList<std::int64_t> shownOrder(ViewPathPopup* popup)
    {
        QList<std::int64_t> ids;
        for (const CruisePath& p : popup->paths())
            ids << p.id;
        return ids;
    }
};

TEST_F(CruisePopupTest, GroupsPrimaryFallbackAndOrphanPathsWithTheirControls)
{
    ViewPathPopup* popup = open();
    // Sorted by order, then id: 3 and 6 (order 0), 1 and 4 (order 1), 2 (order 2).
    EXPECT_EQ(shownOrder(popup), (QList<std::int64_t> {3, 6, 1, 4, 2}));
    // open() waits for the data; this short spin lets posted events run before the widgets are
    // looked up.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));

    QWidget* first = card(popup, QStringLiteral("pathCard_1"));
    QWidget* last = card(popup, QStringLiteral("pathCard_4"));
    QWidget* orphan = card(popup, QStringLiteral("pathCard_6"));
    ASSERT_TRUE(first && last && orphan);
    // The arrows follow a path's place among its siblings, not in the flat list. Path 1 is third
    // there, after 3 and 6, yet it is the first of the primaries 1 and 4, so it cannot go up.
    EXPECT_FALSE(button(first, QStringLiteral("moveUp"))->isEnabled());
    EXPECT_TRUE(button(first, QStringLiteral("moveDown"))->isEnabled());
    EXPECT_TRUE(button(last, QStringLiteral("moveUp"))->isEnabled());
    EXPECT_FALSE(button(last, QStringLiteral("moveDown"))->isEnabled());
    EXPECT_NE(button(first, QStringLiteral("addPoint")), nullptr);

    // The orphan: its fallback line, no arrows, no add buttons, no point deletion.
    EXPECT_EQ(
        orphan->findChild<QLabel*>(QStringLiteral("fallbackLine"))->text(), QStringLiteral("Fallback·Whole Path"));
    EXPECT_EQ(button(orphan, QStringLiteral("moveUp")), nullptr);
    EXPECT_EQ(button(orphan, QStringLiteral("addPoint")), nullptr);
    EXPECT_FALSE(orphan->findChild<QAbstractButton*>(QStringLiteral("deletePoint"))->isEnabled());

    // Path 1's group: 3 (a point) above 2 (the whole path), each with its arrows.
    QWidget* group3 = card(popup, QStringLiteral("pathCard_3"));
    // A fallback's card is a direct child of its primary's card. The button() helper relies on
    // this nesting to tell their controls apart.
    ASSERT_EQ(group3->parentWidget(), first);
    EXPECT_EQ(group3->findChild<QLabel*>(QStringLiteral("fallbackLine"))->text(), QStringLiteral("Fallback·Point 1"));
    EXPECT_FALSE(button(group3, QStringLiteral("moveUp"))->isEnabled());
    EXPECT_TRUE(button(group3, QStringLiteral("moveDown"))->isEnabled());

    // Only the highest point of a primary path, never point 0, can be deleted.
    struct Case {
        const char* card;
        bool enabled;
    };
    // Path 4 has points up to 2, so its point 1 is locked while point 2 exists. Path 1 ends at
    // point 1, so that one can go. Path 3 is a fallback, and its point 0 stays locked.
    for (const Case& c : {Case {"pointCard_1_0", false}, Case {"pointCard_1_1", true}, Case {"pointCard_4_1", false},
             Case {"pointCard_4_2", true}, Case {"pointCard_3_0", false}}) {
        QWidget* point = card(popup, QString::fromLatin1(c.card));
        ASSERT_NE(point, nullptr) << c.card;
        EXPECT_EQ(point->findChild<QAbstractButton*>(QStringLiteral("deletePoint"))->isEnabled(), c.enabled) << c.card;
    }
    // The angle is shown with two decimals, so 90 becomes 90.00.
    EXPECT_EQ(card(popup, QStringLiteral("pointCard_1_1"))->findChild<QLabel*>(QStringLiteral("hAngle"))->text(),
        QStringLiteral("H: 90.00°"));
}

// In the application's font, sized in pixels, the title stays larger than the body text.
TEST_F(CruisePopupTest, TheTitleIsLargerThanTheTextInAPixelSizedFont)
{
    // The application font is shared by the whole process, so the old one is kept and set again at
    // the end for the tests that follow.
    const QFont before = QApplication::font();
    QFont font = before;
    // A QFont sized in pixels returns -1 from pointSize(), so a title size worked out from points
    // would go wrong here while looking right in a font sized in points.
    font.setPixelSize(14);
    QApplication::setFont(font);
    testsupport::spinEventLoop(std::chrono::milliseconds(20)); // the open window takes it up
    ViewPathPopup* popup = open();
    auto* title = popup->findChild<QLabel*>(QStringLiteral("popupTitle"));
    ASSERT_NE(title, nullptr);
    // QFontInfo reports the pixel size really used, whichever unit the title's font was set in.
    EXPECT_GT(QFontInfo(title->font()).pixelSize(), 14)
        << title->font().toString().toStdString() << " / " << popup->font().toString().toStdString();
    QApplication::setFont(before);
}

// In the sheet's 450 width and the application's 14 px font the cards fit in every
// language: nothing runs off the right edge.
TEST_F(CruisePopupTest, TheCardsFitTheSheetInEveryLanguage)
{
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(14);
    QApplication::setFont(font);
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    ViewPathPopup* popup = open();
    window->show();
    // The width is the limit under test. The height may be less than the cards need, since they
    // scroll vertically.
    popup->resize(450, 700); // the sheet's width
    popup->show();
    for (Language language : kAllLanguages) {
        // The same open popup is switched from language to language, so this also covers new texts
        // in cards that are already laid out. The spin after it gives the layouts time to take up
        // the new text widths.
        AppLocalizer::instance().setLanguage(language);
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        // A minimum width above 450 would force the popup wider than the sheet, whatever the
        // scroll area does.
        EXPECT_LE(popup->minimumSizeHint().width(), 450) << languageLocaleTag(language).toStdString();
        auto* scroll = popup->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // A horizontal scroll range of 0 means the content is no wider than the viewport. The
        // message prints both widths to show by how much a language misses.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
            << languageLocaleTag(language).toStdString() << ": " << scroll->widget()->minimumSizeHint().width()
            << " wide in " << scroll->viewport()->width();
    }
    // The localizer is a single shared instance, and other tests compare English texts, so English
    // is set again.
    AppLocalizer::instance().setLanguage(Language::en_US);
    QApplication::setFont(before);
}

// Qt's number parsing accepts "nan" as a valid double, so checking that the text parses is not
// enough. The request has to carry the fallback speed 20.0 and not a NaN.
TEST_F(CruisePopupTest, AMotor2OnlyModelShowsAndMovesOnlyTheHorizontalMotorAtSpeed20ForANonNumber)
{
    ViewPathPopup* popup = open({2}, QStringLiteral("nan"));
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    QWidget* point = card(popup, QStringLiteral("pointCard_1_1"));
    EXPECT_NE(point->findChild<QLabel*>(QStringLiteral("hAngle")), nullptr);
    EXPECT_EQ(point->findChild<QLabel*>(QStringLiteral("vAngle")), nullptr);

    device->clearRequests();
    // With the list sorted 3, 6, 1, 4, 2, index 2 is path 1. Its point 1 has the horizontal angle
    // 90, which must reach motor 2 as the single request.
    testsupport::runTask(popup->executeMoveToPoint(popup->paths()[2].cruisePoints[1]));
    const QList<devicesim::DeviceSimRequest> moves = device->rpcRequests(QStringLiteral("wyMoveMotor"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0].params["motorId"], 2);
    EXPECT_EQ(moves[0].params["angle"], 90.0);
    EXPECT_EQ(moves[0].params["vel"], 20.0);
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
}

// The refusal applies to the method, so both motors fail, and the second request proves that the
// first failure did not end the move. Even a failed move is followed by a picture.
TEST_F(CruisePopupTest, AMoveRefusedOnMotor1StillTriesMotor2AndThePictureFollowsAfterClose)
{
    ViewPathPopup* popup = open();
    refuse({QStringLiteral("wyMoveMotor")});
    device->clearRequests();
    const CruisePoint point = popup->paths()[2].cruisePoints[1];
    testsupport::runTask(popup->executeMoveToPoint(point));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyMoveMotor")).size(), 2);
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyMoveMotor"))[0].params["motorId"], 1);
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));
    // The popup goes away before the picture is awaited, so the request for it must not depend on
    // the popup being alive.
    delete popup;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto pictures = device->rpcRequests(QStringLiteral("wyGetLatestPicture"));
        return !pictures.isEmpty() && pictures.last().params["cameraId"] == 0;
    }));
}

// The cases share one device and build on each other, so their order matters. The highest id at
// the start is 6, so the new path becomes 7 and the two fallbacks 8 and 9. Adding a point to path
// 4, whose highest is 2, gives point 3 and no new path.
TEST_F(CruisePopupTest, CreateAddPointAndFallbackSendTheOptionsIdsAndReload)
{
    ViewPathPopup* popup = open();
    struct Case {
        // A function that makes the task, not the task itself: a QCoro task starts running as soon
        // as it is created, so a stored task would send its requests before the list of requests
        // is cleared.
        std::function<QCoro::Task<>()> action;
        const char* toast;
        Json cruisingPath;
        Json cruisingPoint;
        Json fallbackFor;
    };
    const QList<Case> cases {
        {[popup] { return popup->createPath(); }, "Cruise path created successfully", 7, 0, nullptr},
        {[popup] { return popup->addPoint(4); }, "Point added successfully", 4, 3, nullptr},
        {[popup] {
             return popup->addFallbackPath(FallbackForRef {1, std::nullopt});
         },
            "Fallback path added successfully", 8, 0, 1},
        {[popup] {
             return popup->addFallbackPath(FallbackForRef {4, 2});
         },
            "Fallback path added successfully", 9, 0, Json {{"pathId", 4}, {"pointId", 2}}},
    };
    for (const Case& c : cases) {
        device->clearRequests();
        testsupport::runTask(c.action());
        const auto sets = device->rpcRequests(QStringLiteral("setTargetCruisePath"));
        ASSERT_EQ(sets.size(), 1) << c.toast;
        EXPECT_EQ(sets[0].params["cruisingPath"], c.cruisingPath) << c.toast;
        EXPECT_EQ(sets[0].params["cruisingPoint"], c.cruisingPoint) << c.toast;
        EXPECT_EQ(sets[0].params["targets"], Json::array()) << c.toast;
        // The reference has two forms. A fallback for a whole path is sent as the bare path id,
        // one for a single point as an object with pathId and pointId, and a path that is no
        // fallback sends null.
        EXPECT_EQ(sets[0].params["fallbackFor"], c.fallbackFor) << c.toast;
        // The key must be present with a null value; leaving it out would not pass.
        EXPECT_TRUE(sets[0].params.contains("order") && sets[0].params["order"].is_null());
        EXPECT_TRUE(toastShown(QString::fromUtf8(c.toast))) << c.toast;
        // The action's task can end before the reload does, so the reload is awaited before it is
        // counted and before the next case starts.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !popup->loading(); }));
        EXPECT_EQ(device->rpcRequests(QStringLiteral("getCruisePaths")).size(), 1) << c.toast;
    }
    // Five paths at the start plus 7, 8 and 9. The added point does not count.
    EXPECT_EQ(popup->paths().size(), 8);
}

// The two failures differ. When the device refuses the creation itself, the popup reads the list
// again. When the options cannot be read, nothing has been asked of the device yet, so there is
// neither a set request nor a reload.
TEST_F(CruisePopupTest, RefusedCreationsToastAndAFailedOptionsReadDoesNotReload)
{
    ViewPathPopup* popup = open();
    refuse({QStringLiteral("setTargetCruisePath")});
    device->clearRequests();
    testsupport::runTask(popup->createPath());
    EXPECT_TRUE(toastShown(QStringLiteral("Failed to create cruise path")));
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return device->rpcRequests(QStringLiteral("getCruisePaths")).size() == 1; }));

    refuse({QStringLiteral("getAvailableCruisePathOptions")});
    device->clearRequests();
    testsupport::runTask(popup->addPoint(1));
    EXPECT_TRUE(toastShown(QStringLiteral("Failed to add point")));
    testsupport::runTask(popup->addFallbackPath(FallbackForRef {1, std::nullopt}));
    EXPECT_TRUE(toastShown(QStringLiteral("Failed to add fallback path")));
    // That something does not happen cannot be awaited, so the loop runs for a while to give an
    // unwanted reload the chance to show up.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("getCruisePaths")).isEmpty());
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("setTargetCruisePath")).isEmpty());

    // A path missing from the options fails like a failed read.
    device->faults() = {};
    // The faults are gone, so the options are read successfully, but path 99 is not among them and
    // no point id can be chosen for it.
    testsupport::runTask(popup->addPoint(99));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("setTargetCruisePath")).isEmpty());
}

TEST_F(CruisePopupTest, TheFallbackDialogConfirmedWithoutAChoiceNamesTheWholePath)
{
    ViewPathPopup* popup = open();
    // The outer optional tells whether the callback ran at all, the inner one what it was given. A
    // single optional could not tell a dialog without an answer from an empty answer.
    std::optional<std::optional<FallbackForRef>> result;
    auto* dialog = qobject_cast<KitDialog*>(
        popup->showFallbackForDialog(1, [&](std::optional<FallbackForRef> ref) { result = ref; }));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 3); // whole path, points 0 and 1
    clickButton(dialog, QStringLiteral("Confirm"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (FallbackForRef {1, std::nullopt}));

    // Emptied so that the second check cannot pass on the first dialog's answer.
    result.reset();
    dialog = qobject_cast<KitDialog*>(
        popup->showFallbackForDialog(1, [&](std::optional<FallbackForRef> ref) { result = ref; }));
    dialog->findChild<QRadioButton*>(QStringLiteral("fallbackPoint_1"))->setChecked(true);
    clickButton(dialog, QStringLiteral("Confirm"));
    EXPECT_EQ(*result, (FallbackForRef {1, 1}));
}

// Exchanging the two order values would change nothing when they are equal, as with paths 1 and 4.
// So the whole group is numbered anew from 1 and sent in one request.
TEST_F(CruisePopupTest, ReorderRenumbersTheWholeGroupAndARefusalReloads)
{
    ViewPathPopup* popup = open();
    device->clearRequests();
    // Path 4 up: the primaries 4, 1 renumbered 1, 2 (both had order 1).
    testsupport::runTask(popup->swapPathOrder(4, 1));
    const auto configs = device->rpcRequests(QStringLiteral("setCruisePathConfig"));
    ASSERT_EQ(configs.size(), 1);
    EXPECT_EQ(configs[0].params, Json::parse(R"([{"cruisingPath":4,"order":1,"enabled":null},
        {"cruisingPath":1,"order":2,"enabled":null}])"));
    // The list is sorted again with the new orders: 3 and 6 at 0, 4 at 1, then 1 and 2 both at 2,
    // where the lower id comes first. It is patched in place, without asking the device.
    EXPECT_EQ(shownOrder(popup), (QList<std::int64_t> {3, 6, 4, 1, 2}));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("getCruisePaths")).isEmpty());

    // Within path 1's group: 2 up over 3.
    device->clearRequests();
    // The third argument names the primary whose group is reordered. Path 3 had order 0 and path 2
    // had order 2; they become 2 and 1.
    testsupport::runTask(popup->swapPathOrder(2, 3, 1));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setCruisePathConfig"))[0].params,
        Json::parse(R"([{"cruisingPath":2,"order":1,"enabled":null},{"cruisingPath":3,"order":2,"enabled":null}])"));

    refuse({QStringLiteral("setCruisePathConfig")});
    device->clearRequests();
    // After a refusal the popup cannot trust its own order, so it has to read the device's list
    // once.
    testsupport::runTask(popup->swapPathOrder(1, 4));
    EXPECT_TRUE(toastShown(QStringLiteral("Request failed")));
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return device->rpcRequests(QStringLiteral("getCruisePaths")).size() == 1; }));
}

TEST_F(CruisePopupTest, TheSwitchPatchesTheListOrReloadsOnARefusal)
{
    ViewPathPopup* popup = open();
    device->clearRequests();
    // A switch sends order as null, just as a reorder sends enabled as null, so each request sets
    // one of the two fields.
    testsupport::runTask(popup->switchPath(6, true));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("setCruisePathConfig"))[0].params,
        Json::parse(R"([{"cruisingPath":6,"order":null,"enabled":true}])"));
    // Index 1 is path 6 in the sorted list 3, 6, 1, 4, 2.
    EXPECT_TRUE(popup->paths()[1].enabled);
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("getCruisePaths")).isEmpty());

    refuse({QStringLiteral("setCruisePathConfig")});
    testsupport::runTask(popup->switchPath(6, false));
    EXPECT_TRUE(toastShown(QStringLiteral("Request failed")));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("getCruisePaths")).size(), 1);
    EXPECT_TRUE(popup->paths()[1].enabled); // the device's flag again
}

TEST_F(CruisePopupTest, DeletingAPrimaryRemovesItsFallbacksFirstAndStopsAtTheFirstRefusal)
{
    ViewPathPopup* popup = open();
    device->clearRequests();
    testsupport::runTask(popup->deletePath(1));
    QList<Json> removed;
    for (const auto& r : device->rpcRequests(QStringLiteral("removeTargetCruisePath")))
        removed << r.params["cruisingPath"];
    // The fallbacks go in their shown order and the primary last. If a removal fails midway, the
    // primary is still there and the remaining fallbacks do not become orphans.
    EXPECT_EQ(removed, (QList<Json> {3, 2, 1}));
    EXPECT_TRUE(toastShown(QStringLiteral("Successful")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return popup->paths().size() == 2; })); // 4 and the orphan

    // A refused fallback removal keeps the primary path.
    testsupport::runTask(popup->addFallbackPath(FallbackForRef {4, std::nullopt}));
    // deletePath works on the popup's list, so the new fallback must have arrived there before
    // path 4 is deleted.
    EXPECT_TRUE(testsupport::waitUntil([&] { return popup->paths().size() == 3; }));
    refuse({QStringLiteral("removeTargetCruisePath")});
    device->clearRequests();
    testsupport::runTask(popup->deletePath(4));
    // One request means the fallback was tried, refused, and the primary's own removal was not
    // sent.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("removeTargetCruisePath")).size(), 1);
    EXPECT_TRUE(toastShown(QStringLiteral("Failed")));

    // A point: the path and the point id.
    device->faults() = {};
    device->clearRequests();
    testsupport::runTask(popup->deletePoint(4, 2));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("removeTargetCruisePath"))[0].params,
        Json::parse(R"({"cruisingPath":4,"cruisingPoint":2,"targets":null})"));
}

// In a large window the popup grows to show every path at once.
TEST_F(CruisePopupTest, ThePopupIsAsTallAsItsPathsNeed)
{
    window->resize(1600, 1000);
    window->show();
    ViewPathPopup::Inputs inputs {[] { return QStringLiteral("20"); }, {1, 2}, shortTimings()};
    // Opened through the sheet and not with open(), because it is the sheet's panel whose height
    // is under test.
    KitBottomSheet* sheet = showCruisePathPopup(window.get(), scope(), inputs);
    auto* popup = qobject_cast<ViewPathPopup*>(sheet->content());
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !popup->loading() && !popup->paths().isEmpty(); }));
    // As tall as the paths ask for, at most 85 % of the window.
    const auto fitted = [&] {
        // The height depends on the width because texts wrap, so the layout is asked at the
        // panel's present width.
        const int asked = sheet->panel()->layout()->totalHeightForWidth(sheet->panel()->width());
        // The window is 1000 high, so the limit is 850: a wish of 620 gives 620, one of 1200 gives
        // 850. The lower bound of 400 keeps a panel that has not yet taken in its cards from
        // matching its own small wish.
        return asked > 400 && sheet->panel()->height() == std::min(asked, 850);
    };
    EXPECT_TRUE(testsupport::waitUntil(fitted))
        << "panel " << sheet->panel()->height() << ", popup asks " << popup->heightForWidth(popup->width());
    sheet->dismiss();
}

TEST_F(CruisePopupTest, ANoPathDeviceShowsTheEmptyStateAndClosingStopsToastsAndReloads)
{
    // The paths are removed on the device directly, before the popup exists, so its first load
    // finds an empty list. open() would wait in vain for a path here.
    for (std::int64_t id : {1, 2, 3, 4, 6})
        device->device().call(QStringLiteral("removeTargetCruisePath"),
            Json {{"cruisingPath", id}, {"cruisingPoint", nullptr}, {"targets", nullptr}});
    ViewPathPopup::Inputs inputs {[] { return QStringLiteral("20"); }, {1, 2}, shortTimings()};
    window->show();
    KitBottomSheet* sheet = showCruisePathPopup(window.get(), scope(), inputs);
    auto* popup = qobject_cast<ViewPathPopup*>(sheet->content());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !popup->loading(); }));
    // Widgets given to deleteLater stay findable until their deferred deletion is delivered, so it
    // is forced before looking for the empty state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popup->findChild<QLabel*>(QStringLiteral("emptyState"))->text(), QStringLiteral("Not Cruise"));

    QPointer<ViewPathPopup> guard(popup);
    device->clearRequests();
    // The delay keeps the creation under way while the popup is being closed.
    device->faults().delay = std::chrono::milliseconds(200);
    // The returned task is dropped on purpose; it has already started and runs on by itself.
    popup->createPath();
    popup->findChild<QAbstractButton*>(QStringLiteral("closePopup"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    // Closing does not call the creation back: its request still reaches the device once. What
    // must be missing afterwards is the reload, as no list is left to fill.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return device->rpcRequests(QStringLiteral("setTargetCruisePath")).size() == 1; }));
    // Twice the delay, so the reply has come back and a reload would have been seen.
    testsupport::spinEventLoop(std::chrono::milliseconds(400));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("getCruisePaths")).isEmpty());
}

} // namespace

namespace {

TEST_F(CruisePopupTest, ThePictureAfterAMoveIsDroppedWhenTheDevicePageClosesFirst)
{
    ViewPathPopup::Inputs inputs {[] { return QStringLiteral("20"); }, {1, 2}, shortTimings()};
    // Long enough for the page to be closed between the end of the move and the picture.
    inputs.timings.pictureAfterMove = std::chrono::milliseconds(300);
    auto* popup = new ViewPathPopup(scope(), inputs, window.get());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !popup->loading() && !popup->paths().isEmpty(); }));
    testsupport::runTask(popup->executeMoveToPoint(popup->paths()[2].cruisePoints[0]));
    device->clearRequests();
    // The window goes before the session, so the widgets are gone before what they work on.
    // Closing the popup alone lets the picture through; closing the page must stop it.
    window.reset();
    session.reset();
    // Twice the 300 ms, so a picture still pending would have been requested by now.
    testsupport::spinEventLoop(std::chrono::milliseconds(600));
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty());
}

} // namespace

namespace {

TEST_F(CruisePopupTest, APopupClosedDuringAMoveStillAsksForThePicture)
{
    ViewPathPopup* popup = open();
    // A copy, so the point stays valid when the popup and its list are deleted during the move.
    const CruisePoint point = popup->paths()[2].cruisePoints[1];
    device->faults().delay = std::chrono::milliseconds(150);
    device->clearRequests();
    // Started without waiting, so that the delete falls into the first delayed motor request. The
    // second motor and the picture must still follow.
    popup->executeMoveToPoint(point);
    delete popup;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return device->rpcRequests(QStringLiteral("wyMoveMotor")).size() == 2
            && device->rpcRequests(QStringLiteral("wyGetLatestPicture")).size() == 1;
    }));
}

} // namespace
