// The projects pages as a user drives them, over the simulated platform (offscreen).
#include "projects_pages_fixture.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_tag.h"
#include "kit/picture_decoder.h"
#include "platform/asset_service.h"
#include "support/page_close.h"
#include "support/picture_bytes.h"
#include "ui/projects/asset_manage_page.h"
#include "ui/projects/data_center_page.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/device_modify_page.h"
#include "ui/projects/floor_plan_view.h"
#include "ui/projects/mark_info_card.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/project_detail_page.h"
#include "ui/projects/project_list_page.h"
#include "ui/projects/save_point_page.h"
#include "ui/projects/save_project_page.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <vector>

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

// Asset ids of two projects in the simulator's data, used to look up their cards. They must match
// ids the simulator lists, or cardOf finds no card to test.
const QString kBridge = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kMetro = QStringLiteral("a1000000-0000-4000-8000-000000000005");

// Fills in only the id and the name. The other fields keep their defaults, so a page given such a
// project has no floor plan until it asks the platform for one.
ProjectInfo projectOf(const QString& id, const QString& name)
{
    ProjectInfo p;
    p.id = AssetId(id);
    p.name = name;
    return p;
}

// The spy caught its signal, or catches it within 5 s.
bool signalled(QSignalSpy& spy)
{
    // The spy is looked at before waiting because QSignalSpy::wait only counts signals that arrive
    // after it is called. If the signal had already come, waiting alone would time out and report
    // false. A spy used a second time must be cleared first, or the earlier signal answers for the
    // later one.
    return !spy.isEmpty() || spy.wait(5000);
}

} // namespace

class ProjectListPageTest : public ProjectsPageTest { };

TEST_F(ProjectListPageTest, StreamsCardsWithPicturesAndSearches)
{
    auto* page = new ProjectListPage(env);
    push(page);
    // The list arrives asynchronously, so names and cards can only be looked at once loading has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(page->shownNames(),
        (QStringList {"Bridge North", "Riverside Tunnel", "Harbour Dam", "Hillside Slope", "Metro Line 3",
            "Old Town Hall", "Pier Works"}))
        << "in the platform's order";

    // Pictures: a plan, no plan ("No image"), a plan whose picture is missing.
    ProjectCard* bridge = page->cardOf(kBridge);
    ASSERT_TRUE(bridge);
    // Pictures are fetched after the cards are on screen, so the ready and failed states are
    // waited for. The project without a plan is checked directly, as it should have no picture to
    // wait for.
    EXPECT_TRUE(waitUntil([&] { return bridge->picture()->state() == RemoteImageView::State::ready; }));
    EXPECT_EQ(page->cardOf(kSlope)->picture()->state(), RemoteImageView::State::empty);
    EXPECT_TRUE(waitUntil([&] { return page->cardOf(kMetro)->picture()->state() == RemoteImageView::State::failed; }));

    // Each row replaces the text of the row before and is checked right after setText, with no
    // event loop turn between. The filter must therefore run synchronously. "DAM" finding "Harbour
    // Dam" shows that case is ignored, and the row of three spaces expects all seven projects, so
    // blank text counts as no search.
    const struct {
        const char* search;
        QStringList names;
    } searches[] = {
        {"ancient", {"Old Town Hall"}}, // a type stored as a Chinese label, found by its English label
        {"DAM", {"Harbour Dam"}},
        {"east district", {"Riverside Tunnel"}}, // location
        {"HS-04", {}}, // the code is not searched
        {"   ",
            {"Bridge North", "Riverside Tunnel", "Harbour Dam", "Hillside Slope", "Metro Line 3", "Old Town Hall",
                "Pier Works"}},
    };
    for (const auto& s : searches) {
        page->searchField()->setText(QString::fromLatin1(s.search));
        EXPECT_EQ(page->shownNames(), s.names) << s.search;
    }
    page->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->showsEmptyState());
}

TEST_F(ProjectListPageTest, AFailedRefreshSaysSoAndKeepsTheListAndDeleteRemovesLocally)
{
    auto* page = new ProjectListPage(env);
    push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    // Kept as the baseline for the rest of the test: the failed refresh, the added project and its
    // removal are all compared with these seven names in this order.
    const QStringList listed = page->shownNames();
    ASSERT_EQ(listed.size(), 7);

    // failNext affects one matching request, so only the refresh below fails and the later ones
    // succeed. The text "down" is expected again at the end of the toast.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    // Collects the toasts seen during the wait. It serves twice: it is printed if the expected
    // toast never comes, and it shows afterwards that the success toast did not appear alongside
    // the failure.
    QStringList seen;
    testsupport::runTask(page->refresh());
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("Failed to refresh project list: down"), &seen))
        << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("Project list refreshed")));
    EXPECT_EQ(page->shownNames(), listed) << "the list stays";
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_FALSE(page->loading());

    // A refresh that succeeds shows the platform's list (here one project more) at once.
    sim.store().assets().push_back(sim.store().assets()[0]);
    // The entry just added is a copy of asset 0 and still carries its id, so it gets a fresh one
    // to count as a separate project. The label is changed because that is the name the list
    // shows.
    sim.store().assets().back()["id"]["id"] = platformsim::SimStore::newUuid().toStdString();
    sim.store().assets().back()["label"] = "Quay Wall";
    testsupport::runTask(page->refresh());
    EXPECT_TRUE(waitForToast(QStringLiteral("Project list refreshed")));
    // The new project is expected last because the list keeps the platform's order and the copy
    // was appended to the store.
    EXPECT_EQ(page->shownNames(), listed + QStringList {QStringLiteral("Quay Wall")});
    // Takes the extra project out again, so that the delete steps below start from the original
    // seven. The assertion after the refresh stops the test if they would not.
    sim.store().assets().erase(sim.store().assets().size() - 1);
    testsupport::runTask(page->refresh());
    ASSERT_EQ(page->shownNames(), listed);

    // A refused delete keeps the card.
    sim.failNext(QStringLiteral("DELETE"), QStringLiteral("/api/asset/") + kSlope,
        SimResponse::platformError(403, QStringLiteral("denied"), 20));
    page->cardOf(kSlope)->deleteButton()->click();
    // answer presses a button of the confirmation dialog and returns the question it showed, so
    // one call both checks the wording and lets the delete go on.
    EXPECT_EQ(answer(true), QStringLiteral("This action cannot be undone. Delete \"Hillside Slope\"?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to delete project")));
    EXPECT_TRUE(page->shownNames().contains(QStringLiteral("Hillside Slope")));

    // Earlier traffic is dropped so that the exact comparison below sees the delete alone. A
    // reload of the list would show up as a second entry and fail it.
    sim.clearRequests();
    page->cardOf(kSlope)->deleteButton()->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Project Hillside Slope deleted successfully")));
    EXPECT_FALSE(page->shownNames().contains(QStringLiteral("Hillside Slope")));
    EXPECT_EQ(sentRequests(), QStringList {QStringLiteral("DELETE /api/asset/") + kSlope})
        << "only the asset; no reload of the list";

    sim.clearRequests();
    page->cardOf(kTunnel)->deleteButton()->click();
    answer(false);
    // A request that should not be sent cannot be waited for. The event loop runs for 30 ms
    // instead, so that one sent by mistake would reach the simulator before the check.
    testsupport::spinEventLoop(std::chrono::milliseconds(30));
    EXPECT_TRUE(sim.requests().empty()) << "cancelled";
}

TEST_F(ProjectListPageTest, AddReloadsOnlyAfterASaveAndTheBellAndCardsOpenTheirPages)
{
    auto* page = new ProjectListPage(env);
    push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));

    page->cardOf(kDam)->alarmButton()->click();
    // The alarm page is checked through the route text, which holds the route's name followed by
    // its arguments, here the id of the project whose bell was pressed.
    EXPECT_EQ(openedRoute(), QStringLiteral("alarm_config ") + kDam);
    back();

    // "Add", then back without saving: the list is not asked again.
    page->editProject(std::nullopt);
    auto* editor = topPage<SaveProjectPage>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChild<KitAppBar*>()->title(), QStringLiteral("New Project"));
    // The editor finishes its own loading before the requests are cleared. Whatever is recorded
    // after that comes from going back, not from opening the page.
    ASSERT_TRUE(waitUntil([&] { return !editor->loading(); }));
    sim.clearRequests();
    back();
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find")).empty());

    // Saved: closes and the list reloads with the new project.
    page->editProject(std::nullopt);
    // The second editProject opens a new editor, so the pointer is fetched again; the first editor
    // was left with back().
    editor = topPage<SaveProjectPage>();
    ASSERT_TRUE(waitUntil([&] { return !editor->loading(); }));
    editor->nameField()->setText(QStringLiteral("Canal Lock"));
    editor->codeField()->setText(QStringLiteral("CL-1"));
    // chooseType takes a position in the list of types, not a type's name, so this number depends
    // on the order of that list.
    editor->chooseType(11); // "Wharf"
    editor->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Saved successfully")));
    // The reload runs on its own after the save, so the new name is waited for. The check after it
    // shows that the editor closed itself: the test never calls back() here.
    EXPECT_TRUE(waitUntil([&] { return page->shownNames().contains(QStringLiteral("Canal Lock")); }));
    EXPECT_EQ(view->currentPage(), page);

    page->openProject(projectOf(kTunnel, QStringLiteral("Riverside Tunnel")));
    ASSERT_TRUE(topPage<ProjectDetailPage>());
}

class PlanPicturesTest : public ProjectsPageTest { };

TEST_F(PlanPicturesTest, APictureClaimingTooManyPixelsIsRefusedAndManyAtOnceShareOneBudget)
{
    // 1.3 KB that claim 65000 x 65000 pixels, and a real plan that is large but fine.
    const QByteArray bomb = testsupport::jpegClaiming(testsupport::jpegOf(QSize(64, 48)), 65000, 65000);
    // Makes sure the test file itself is tiny. A refusal can then only come from the dimensions it
    // claims, not from the number of bytes downloaded.
    ASSERT_LT(bomb.size(), 2000);
    sim.setImage(QStringLiteral("bomb"), bomb);
    sim.setImage(QStringLiteral("large"), testsupport::jpegOf(QSize(4200, 3000)));
    const auto link = [&](const char* key) { return sim.baseUrl() + QStringLiteral("/api/images/public/") + key; };
    auto images = std::make_shared<PlanImages>();
    // The budget is one object for the whole process, so its peak may stem from pictures decoded
    // by earlier tests. After the reset, the value read at the end covers only the sixteen fetches
    // below.
    PictureDecodeBudget::instance().resetHighWater();

    // Eight at once, as a project list shows them.
    std::vector<QCoro::Task<QImage>> bombs;
    // A QCoro::Task starts running when it is created, not when it is awaited. Filling the vector
    // first therefore puts all eight fetches under way together; running each one to its end
    // inside this loop would never make them compete for the budget.
    for (int i = 0; i < 8; ++i) {
        bombs.push_back(PlanImages::fetch(images, link("bomb")));
    }
    for (QCoro::Task<QImage>& fetch : bombs) {
        // The refusal is an exception thrown inside the coroutine, and runTask passes it on to the
        // caller. Each of the eight must fail by itself, including those that ask for the same
        // picture as the first.
        EXPECT_THROW(testsupport::runTask(std::move(fetch)), std::runtime_error);
    }
    std::vector<QCoro::Task<QImage>> plans;
    for (int i = 0; i < 8; ++i) {
        plans.push_back(PlanImages::fetch(images, link("large")));
    }
    for (QCoro::Task<QImage>& fetch : plans) {
        // The large plan comes back scaled to 2048 pixels wide with its proportions kept: 3000 x
        // 2048 / 4200 = 1462.86, cut to 1462. The size test thus also shows that the full 4200 x
        // 3000 image is not what callers get.
        EXPECT_EQ(testsupport::runTask(std::move(fetch)).size(), QSize(2048, 1462));
    }
    // The high water mark is the largest amount in use at one moment since the reset. Staying
    // within capacity means the concurrent decodes shared the budget instead of each taking its
    // own.
    EXPECT_LE(PictureDecodeBudget::instance().highWater(), PictureDecodeBudget::instance().capacity());

    // A card showing the refused picture says it failed to load.
    RemoteImageView view(RemoteImageView::Fit::cover);
    view.setSource(images, link("bomb"));
    EXPECT_TRUE(waitUntil([&] { return view.state() == RemoteImageView::State::failed; }));
}

class ProjectDetailPageTest : public ProjectsPageTest {
protected:
    // Opens the page and returns it once its first reload is done and at least one mark is there,
    // so a project without marks would time out here. The failure is an EXPECT because ASSERT
    // cannot be used in a function that returns a value; the caller still gets the page back.
    ProjectDetailPage* openProject(const QString& id, const QString& name)
    {
        auto* page = new ProjectDetailPage(env, projectOf(id, name));
        push(page);
        // The tab is given a fixed size so that the plan has a real area. Mark centres and drags
        // in the tests are computed from that geometry.
        page->dataTab()->resize(900, 900);
        EXPECT_TRUE(waitUntil([&] {
            // The last part of the condition asks for a non-empty set: with no marks 0 + 1 > 1 is
            // false, with one mark 1 + 1 > 1 is true. Together with the counter it tells a
            // finished first load from a page that has not begun.
            return page->reloadCounter() == 1 && !page->dataTab()->markSet().loading()
                && page->dataTab()->markSet().marks().size() + 1 > 1;
        }));
        return page;
    }
};

TEST_F(ProjectDetailPageTest, TheDamShows99PlusAndTheTunnelItsMarksAndChips)
{
    ProjectDetailPage* dam = openProject(kDam, QStringLiteral("Harbour Dam"));
    // The alarm count comes from a query of its own that openProject does not wait for. 120 is
    // above 99, so the badge is capped to "99+" while alarmCount keeps the real number.
    ASSERT_TRUE(waitUntil([&] { return dam->alarmCount() == 120; }));
    EXPECT_EQ(dam->dataTab()->card(2)->badgeText(), QStringLiteral("99+"));
    // The query asks for a page of one alarm and a single field, yet the count is 120. The number
    // must therefore come from the total in the answer, not from counting returned rows.
    const Json query = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/alarmsQuery/find")).back().json();
    // The comparison is on dumped text, so the order of the keys matters as well as their values.
    EXPECT_EQ(
        dumpJson(query["pageLink"]), R"({"pageSize":1,"page":0,"dynamic":false,"statusList":["ACTIVE","UNACK"]})");
    EXPECT_EQ(dumpJson(query["alarmFields"]), R"([{"type":"ALARM_FIELD","key":"status"}])");
    back();

    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    DataTab* tab = page->dataTab();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Riverside Tunnel"));
    // The set holds devices first and points after them: indexes 0 to 2 are the three devices and
    // 3 to 5 the three points. The tests below open and drag marks by these indexes.
    EXPECT_EQ(tab->markSet().marks().size(), 6u);
    EXPECT_EQ(tab->card(2)->badgeText(), QString()) << "no active unacknowledged alarm";
    EXPECT_EQ(tab->deviceChip()->label(), QStringLiteral("Show Devices"));
    EXPECT_EQ(tab->deviceChip()->count(), 3);
    EXPECT_EQ(tab->pointChip()->label(), QStringLiteral("Hide Monitoring Points"));
    EXPECT_EQ(tab->pointChip()->count(), 3);
    EXPECT_TRUE(waitUntil([&] { return tab->planView()->pictureLoaded(); }));

    // Devices are hidden: a device mark's place takes no press; after the chip it does.
    const QPointF portal = tab->planView()->markCentre(0);
    // markCentre gives a position for a hidden mark too, while markAt finds only marks that are
    // shown and answers -1 for none. The same spot answers 0 once the chip has been clicked.
    EXPECT_EQ(tab->planView()->markAt(portal), -1);
    QTest::mouseClick(tab->deviceChip(), Qt::LeftButton);
    EXPECT_EQ(tab->deviceChip()->label(), QStringLiteral("Hide Devices"));
    EXPECT_EQ(tab->planView()->markAt(portal), 0);
}

// The tap hint over the plan keeps its whole text: one line where it fits, wrapped in a
// narrow window (the Russian text is the longest), never wider than the plan.
TEST_F(ProjectDetailPageTest, ThePlanHintWrapsInsteadOfBeingCut)
{
    // The language belongs to one process-wide object and is set before the page is built. It must
    // be set back at the end, or the following tests would look for English texts in a Russian
    // interface.
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    FloorPlanView* plan = page->dataTab()->planView();
    // Measures with the plan's font family at 11 points. The test works out for itself whether the
    // hint fits on one line, so this font must match the one the hint is drawn in.
    const QFontMetricsF metrics(QFont(plan->font().family(), 11));
    for (const int width : {1100, 420, 240}) {
        plan->resize(width, FloorPlanView::kHeight);
        const QRectF box = plan->hintBox();
        EXPECT_LE(box.width(), width - 16.0) << width;
        EXPECT_GE(box.left(), 8.0) << width;
        const bool oneLine = metrics.horizontalAdvance(AppL10n::current().tapMarkHint()) <= width - 32.0;
        // A box lower than two line heights holds one line. Comparing both sides as booleans
        // catches two errors: a text that wraps although it fits, and one that stays on one line
        // although it does not.
        EXPECT_EQ(box.height() < 2 * metrics.lineSpacing(), oneLine) << width;
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// In the smallest window the Russian chips keep their whole labels: the add button goes
// under them instead of squeezing them.
TEST_F(ProjectDetailPageTest, TheChipsKeepTheirLabelsInTheSmallestWindow)
{
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    for (const QSize size : {kSmallestPageArea, QSize(1280, 900)}) {
        window->resize(size);
        // The layout reacts to the new window size through events, so the loop runs briefly before
        // widths are read. Otherwise the chips could still have the widths of the size before.
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        for (KitCountChip* chip : {page->dataTab()->deviceChip(), page->dataTab()->pointChip()}) {
            // The size hint is the width a chip wants for its whole label and count, so any
            // smaller width means that something is squeezed.
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << size.width();
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

TEST_F(ProjectDetailPageTest, DraggedMarksAreStoredOrPutBack)
{
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    FloorPlanView* plan = page->dataTab()->planView();
    const int east = 3; // "Portal East" at 30, 60
    const QString store
        = QStringLiteral("/api/plugins/telemetry/ASSET/") + kPortalEast + QStringLiteral("/attributes/SERVER_SCOPE");
    sim.clearRequests();

    const QPointF from = plan->markCentre(east);
    // The pointer moves about 2.2 pixels, which counts as a press with an unsteady hand. The mark
    // returns to exactly 30, 60 and nothing is sent, as the check of the requests below shows.
    drag(plan, from, from + QPointF(2, 1));
    EXPECT_EQ(page->dataTab()->markSet().marks()[east].at, (MarkPosition {30, 60})) << "under 3 pixels: put back";
    testsupport::spinEventLoop(std::chrono::milliseconds(30));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), store).empty());

    QSignalSpy saved(page->dataTab(), &DataTab::markSaved);
    // Mark positions are percentages of the drawn plan, not of the widget, so the drag is measured
    // in plan widths. A tenth of the width is 10 percent and takes x from 30 to 40, while y stays
    // at 60.
    const double w = plan->geometry().planRect().width();
    drag(plan, from, from + QPointF(w / 10, 0));
    ASSERT_TRUE(signalled(saved));
    const auto posts = sim.requestsTo(QStringLiteral("POST"), store);
    ASSERT_EQ(posts.size(), 1u);
    // The new x went from percent to pixels and back, so it is compared with a small tolerance.
    // The untouched y is compared exactly.
    EXPECT_NEAR(posts[0].json()["floorPlanMarker"]["x"].get<double>(), 40.0, 1e-6);
    EXPECT_EQ(posts[0].json()["floorPlanMarker"]["y"], 60.0);

    // Past the edge: stops at 100.
    saved.clear();
    sim.setRefuseAttributeWrites(true);
    // The start is read again because the mark now lies at 40. Dragging by a whole plan width
    // would give 140, which is limited to 100.
    drag(plan, plan->markCentre(east), plan->markCentre(east) + QPointF(w, 0));
    ASSERT_TRUE(signalled(saved));
    // markSaved is also emitted when the platform refuses the write, and the mark then keeps its
    // dropped position on screen. The user learns of the refusal from the toast.
    EXPECT_EQ(page->dataTab()->markSet().marks()[east].at.x, 100.0);
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to save marker: The platform refused the change")));
}

TEST_F(ProjectDetailPageTest, PointCardsShowValuesAndDeleteAfterAsking)
{
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    DataTab* tab = page->dataTab();
    tab->openMark(3);
    MarkInfoCard* card = tab->openCard();
    ASSERT_TRUE(card);
    // The card opens with its title and rows at once and fetches the measured values afterwards,
    // so the values are read only when that fetch has ended.
    ASSERT_TRUE(waitUntil([&] { return !card->loadingValues(); }));
    EXPECT_EQ(card->titleText(), QStringLiteral("Portal East"));
    EXPECT_EQ(card->infoRows(), (QStringList {"Bound Device: Portal camera", "Monitoring Target: T1"}));
    // The point has two metrics but a value for only one. The other is shown as "--" with its unit
    // instead of being left out.
    EXPECT_EQ(card->valueTexts(), (QStringList {"displacementX: 1.234 mm", "displacementY: -- mm"}));

    card->viewButton()->click();
    auto* data = topPage<PointDetailPage>();
    ASSERT_TRUE(data);
    // Asking for loaded points as well as for the end of loading keeps an empty list from passing.
    // The row can only name the selected point once the points are known.
    ASSERT_TRUE(waitUntil([&] { return !data->pointsLoading() && !data->points().empty(); }));
    EXPECT_EQ(data->pointRowValue(), QStringLiteral("Portal East")) << "the card's point starts selected";
    back();

    tab->openMark(5); // "pt-rt-shaft": no binding, no metrics
    // The card is fetched again after openMark, since the earlier pointer was for the card of mark
    // 3.
    card = tab->openCard();
    ASSERT_TRUE(waitUntil([&] { return !card->loadingValues(); }));
    EXPECT_EQ(card->infoRows(), QStringList {"Bound Device: N/A"});
    EXPECT_EQ(card->valueTexts(), QStringList {"No monitoring data"});

    // Only the first delete is refused. The second press on the same card, further down, reaches
    // the platform and succeeds.
    sim.failNext(QStringLiteral("DELETE"), QStringLiteral("/api/asset/") + kShaft,
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    card->deleteButton()->click();
    EXPECT_EQ(answer(true), QStringLiteral("Delete monitoring point \"pt-rt-shaft\"?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("failed")));
    EXPECT_TRUE(tab->openCard()) << "a failed delete leaves the card open";

    // The spy is set up before the click, because the marks may already have reloaded by the time
    // the toast has been seen. signalled then accepts a signal that came earlier.
    QSignalSpy reloaded(tab, &DataTab::marksLoaded);
    card->deleteButton()->click();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    ASSERT_TRUE(signalled(reloaded));
    EXPECT_EQ(tab->markSet().marks().size(), 5u);
}

TEST_F(ProjectDetailPageTest, DeviceCardsOpenTheDevicePageAndUnbind)
{
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    DataTab* tab = page->dataTab();
    tab->openMark(2); // "WY-M4R-0104": offline, named by its platform name
    MarkInfoCard* card = tab->openCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->titleText(), QStringLiteral("WY-M4R-0104"));
    EXPECT_EQ(card->infoRows(), (QStringList {"Device Type: M4R", "Device Status: Idle"}));

    // Viewing a device saves it in the local table if needed and then opens its page, which takes
    // several asynchronous steps. actionFinished marks their end, so the records below are
    // complete.
    QSignalSpy done(card, &MarkInfoCard::actionFinished);
    card->viewButton()->click();
    ASSERT_TRUE(signalled(done));
    // Each saved row is written as the device's name, an equals sign and its platform entity id.
    EXPECT_EQ(savedRows, QStringList {QStringLiteral("WY-M4R-0104=") + kPlainDevice}) << "saved as it was not yet";
    EXPECT_EQ(platformEntityId, kPlainDevice);
    EXPECT_EQ(openedDevices, QStringList {"WY-M4R-0104"});

    // A device already in the table is not saved again.
    savedDevices << QStringLiteral("WY-M4R-0101");
    tab->openMark(0);
    card = tab->openCard();
    QSignalSpy again(card, &MarkInfoCard::actionFinished);
    card->viewButton()->click();
    ASSERT_TRUE(signalled(again));
    // The count is still 1 from the first device, so nothing was added for this one, but its page
    // opens all the same.
    EXPECT_EQ(savedRows.size(), 1);
    EXPECT_EQ(openedDevices.last(), QStringLiteral("WY-M4R-0101"));

    tab->openMark(1);
    card = tab->openCard();
    sim.clearRequests();
    QSignalSpy reloaded(tab, &DataTab::marksLoaded);
    card->unbindButton()->click();
    EXPECT_EQ(answer(true), QStringLiteral("Unbind device \"Ring camera\"?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Unbound successfully")));
    ASSERT_TRUE(signalled(reloaded));
    // Unbinding removes a single relation. The device count goes from 3 to 2 after the marks
    // reload, which shows that the other two devices keep theirs.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/relation")).size(), 1u);
    EXPECT_EQ(tab->markSet().deviceCount(), 2) << "only the project's relation is gone";
}

TEST_F(ProjectDetailPageTest, ADeviceIdThatCannotNameAFolderIsNeitherSavedNorOpened)
{
    // Three ids that do not work as a folder name: one that climbs to parent folders, one with a
    // backslash, which separates folders on Windows, and one with a character that reverses the
    // direction in which text is displayed.
    for (const char* id : {"../../evil", "a\\b", "evil\u202Etxt"}) {
        // Overwrites the id the platform reports for this device. It is done before the page is
        // opened, so each round needs a new page to load the marks with the new id.
        sim.store().setAttribute(QStringLiteral("DEVICE"), kPlainDevice, QStringLiteral("SERVER_SCOPE"), "deviceId",
            Json(id), QDateTime::currentMSecsSinceEpoch());
        ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
        DataTab* tab = page->dataTab();
        tab->openMark(2); // the device of that id
        MarkInfoCard* card = tab->openCard();
        ASSERT_TRUE(card);
        card->viewButton()->click();
        EXPECT_TRUE(waitForToast(QStringLiteral("Unknown device UUID. Cannot connect."))) << id;
        // Both lists are never cleared in the loop, so they must stay empty over all three rounds.
        // The refusal has to come before the device is stored, not just before its page opens.
        EXPECT_TRUE(savedRows.isEmpty()) << id;
        EXPECT_TRUE(openedDevices.isEmpty()) << id;
        EXPECT_TRUE(logged(QStringLiteral("Refused device id from the platform: "))) << id;
    }
}

TEST_F(ProjectDetailPageTest, FeatureCardsAndTheAddSheetOpenTheirPages)
{
    ProjectDetailPage* page = openProject(kTunnel, QStringLiteral("Riverside Tunnel"));
    DataTab* tab = page->dataTab();
    // The signal is emitted directly instead of clicking with the mouse, so the test does not
    // depend on where the card lies. The cards in order open the point data, the reports, the
    // alarms and the asset management.
    emit tab->card(2)->clicked();
    EXPECT_EQ(openedRoute(), QStringLiteral("alarm_center ") + kTunnel);
    back();
    emit tab->card(0)->clicked();
    auto* data = topPage<PointDetailPage>();
    ASSERT_TRUE(data);
    ASSERT_TRUE(waitUntil([&] { return !data->pointsLoading() && !data->points().empty(); }));
    // Opened from the feature card the page starts without a point. Opened from a point's info
    // card it starts with that point selected.
    EXPECT_EQ(data->pointRowValue(), QStringLiteral("Not selected"));
    back();
    emit tab->card(3)->clicked();
    ASSERT_TRUE(topPage<AssetManagePage>());
    back();

    emit tab->card(1)->clicked();
    auto* reports = topPage<DataCenterPage>();
    ASSERT_TRUE(reports);
    // The folder is empty until the page has worked it out and made it, so a filled path is the
    // sign that it is ready.
    ASSERT_TRUE(waitUntil([&] { return !reports->folder().isEmpty(); }));
    EXPECT_EQ(reports->folder(), QDir(documents.path()).filePath(kTunnel)) << "the project's folder, made";
    EXPECT_TRUE(reports->showsEmptyState());
    back();

    tab->addButton()->click();
    // pick chooses an entry of the add sheet by position: 2 creates a work order for the project,
    // 0 binds a device.
    ASSERT_TRUE(pick(2));
    EXPECT_EQ(openedRoute(),
        QStringLiteral("create_workorder GENERAL Riverside Tunnel PROJECT %1 Riverside Tunnel").arg(kTunnel));
    back();

    tab->addButton()->click();
    ASSERT_TRUE(pick(0));
    ASSERT_TRUE(topPage<DeviceBindPage>());
    // The spy is created only when the bind page is open. Reloads from before that do not count,
    // and the signal it catches is the one caused by going back.
    QSignalSpy reloaded(tab, &DataTab::marksLoaded);
    back();
    EXPECT_TRUE(signalled(reloaded)) << "the marks reload whatever the bind page answered";
}

class EditorAndBindPageTest : public ProjectsPageTest { };

TEST_F(EditorAndBindPageTest, TheEditorUploadsWithin1MiBAndReportsRefusals)
{
    // The flag is shared with the callback instead of captured by reference. The page holds the
    // callback and may live longer than the local variables of this test.
    auto saved = std::make_shared<bool>(false);
    auto* page = new SaveProjectPage(env, AssetId(kDam), [saved] { *saved = true; });
    push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Harbour Dam"));
    EXPECT_EQ(page->typeRow()->value(), QStringLiteral("Dam"));
    EXPECT_TRUE(page->customerRow()->isVisibleTo(page)) << "the demo user is a platform administrator";
    EXPECT_TRUE(waitUntil([&] { return page->planPicture()->state() == RemoteImageView::State::ready; }));

    // Exactly 1 MiB is refused one byte later.
    QByteArray big(static_cast<int>(kMaxFloorPlanBytes + 1), 'x');
    // The file is one byte over the limit and filled with the letter x, so it is no picture at
    // all. The message about size shows that the size is checked without first complaining about
    // the content.
    const QString tooBig = QDir(documents.path()).filePath(QStringLiteral("big.png"));
    QFile f(tooBig);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
    f.close();
    // nextFile is the path the file chooser returns in the tests. It stays set, so the third
    // upload below takes the same picture as the second without choosing again.
    nextFile = tooBig;
    sim.clearRequests();
    page->uploadFloorPlan();
    EXPECT_TRUE(waitForToast(QStringLiteral("Image size cannot exceed 1 MB")));
    // The file is turned away locally: no upload is even tried.
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/image")).empty());

    const QString png = QDir(documents.path()).filePath(QStringLiteral("plan.png"));
    QFile p(png);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(platformsim::PlatformSim::drawFloorPlan(300, 200, QStringLiteral("t")));
    p.close();
    nextFile = png;
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/image"),
        SimResponse::platformError(500, QStringLiteral("storage full"), 2));
    page->uploadFloorPlan();
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to select image: storage full")));

    page->uploadFloorPlan();
    EXPECT_TRUE(waitForToast(QStringLiteral("Image added successfully")));

    // The project already had a plan, whose picture was waited for above. One entry after the
    // upload means that the new plan replaces the old one instead of being added to it.
    ASSERT_EQ(page->form().floorPlans.size(), 1u);
    // The width is taken from the uploaded picture, which was drawn 300 x 200. The plan's name is
    // made from the project's name and a suffix that stays Chinese in the English interface.
    EXPECT_EQ(page->form().floorPlans[0].imageWidth, 300);
    EXPECT_EQ(*page->form().floorPlans[0].name, QStringLiteral("Harbour Dam平面图"));

    // Refuses attribute writes only, which is where the floor plans are stored. The save must
    // count as failed as a whole, so the callback is not run and the page does not close.
    sim.setRefuseAttributeWrites(true);
    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Save failed: The platform refused the change")));
    EXPECT_FALSE(*saved);
    EXPECT_EQ(view->currentPage(), page) << "the page stays open";

    sim.setRefuseAttributeWrites(false);
    // The same page is saved again without entering anything anew, which works only because the
    // failed save left the form as it was.
    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Saved successfully")));
    EXPECT_TRUE(*saved);
    // Reads the simulator's store directly: entity type and id, then scope, then attribute name,
    // then its value. It shows what was really stored, not what the page believes.
    const Json stored = sim.store().attributes()["ASSET:" + kDam.toStdString()]["SERVER_SCOPE"]["floorPlans"]["value"];
    EXPECT_EQ(stored[0]["imageWidth"], 300);
}

// Only a tenant administrator may upload a picture: the refusal reads in the user's
// language, and the form keeps what was typed and its floor plan.
TEST_F(EditorAndBindPageTest, AnUploadRefusedForWantOfRightsSaysSoAndKeepsTheForm)
{
    // The account is changed before the page is built, so the page loads everything as this user.
    signInAs(QStringLiteral("viewer@example.com"));
    auto* page = new SaveProjectPage(env, AssetId(kDam), {});
    push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    // Typed at the keyboard rather than set: the cursor stands at the end after the field was
    // filled, so the text is added to "Harbour Dam".
    QTest::keyClicks(page->nameField(), QStringLiteral(" East"));
    // A copy of the plans as loaded, to be compared after the refusal. It must not be empty, or an
    // unchanged list would prove nothing.
    const std::vector<FloorPlan> plans = page->form().floorPlans;
    ASSERT_FALSE(plans.empty());

    const QString png = QDir(documents.path()).filePath(QStringLiteral("plan.png"));
    QFile p(png);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(platformsim::PlatformSim::drawFloorPlan(300, 200, QStringLiteral("t")));
    p.close();
    nextFile = png;
    page->uploadFloorPlan();
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to select image: You do not have permission for this operation")));
    // The request does go out and the platform itself refuses it, so the toast shows a translated
    // refusal from the platform and not a check made by the page. Nothing may be left in its image
    // store.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/image")).size(), 1u);
    EXPECT_TRUE(sim.uploadedImages().isEmpty());
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("Harbour Dam East"));
    EXPECT_EQ(page->form().name, QStringLiteral("Harbour Dam East"));
    EXPECT_EQ(page->form().floorPlans, plans);
    EXPECT_EQ(view->currentPage(), page) << "the page stays open";
}

TEST_F(EditorAndBindPageTest, ANewProjectChecksInOrderAndOthersSeeNoCustomers)
{
    signInAs(QStringLiteral("viewer@example.com"));
    auto* page = new SaveProjectPage(env, std::nullopt, {});
    push(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    sim.clearRequests();
    EXPECT_FALSE(page->customerRow()->isVisibleTo(page));
    // The fields are checked in the order name, code, type, and only the first problem is
    // reported. Each step below fills in just the field that was asked for, so the next message
    // must be about the one after it.
    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Enter project name")));
    page->nameField()->setText(QStringLiteral("X"));
    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Enter project code")));
    page->codeField()->setText(QStringLiteral("Y"));
    page->saveButton()->click();
    EXPECT_TRUE(waitForToast(QStringLiteral("Select project type")));
    // Three presses on save with something missing must not have sent a single write, not even a
    // partly filled project.
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(EditorAndBindPageTest, BindingPlacesTheMarkChoosesTypeAndDeviceAndBinds)
{
    ProjectInfo slope = projectOf(kSlope, QStringLiteral("Hillside Slope"));
    auto bound = std::make_shared<bool>(false);
    auto* page = new DeviceBindPage(env, slope, [bound] { *bound = true; });
    push(page);
    EXPECT_EQ(page->deviceTypes(), (QStringList {"J3", "M4D", "M4R"})) << "a disabled option's types too";
    // Before the user touches the map the mark stands at 10, 10. This default is also what gets
    // stored at the end of the test, as the mark is never moved.
    EXPECT_EQ(page->markerHeading(), QStringLiteral("Marker Map (X:10.00 Y:10.00)"));
    EXPECT_FALSE(page->picker()->hasPlan()) << "no floor plan: the mark is placed over the empty area";

    page->bind();
    EXPECT_TRUE(waitForToast(QStringLiteral("Select a device type")));
    page->openDevicePicker();
    EXPECT_TRUE(waitForToast(QStringLiteral("Select a device type first")));

    // Choosing J3, then M4R at once: the slower J3 answer does not replace M4R's list.
    sim.delayNext(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"), 300);
    // Index 0 is J3, whose answer is held back for 300 ms, and index 2 is M4R, which answers
    // without delay.
    page->chooseType(0);
    EXPECT_EQ(page->deviceText(), QStringLiteral("Loading..."));
    page->chooseType(2);
    ASSERT_TRUE(waitUntil([&] { return !page->devicesLoading(); }));
    // 400 ms is longer than the 300 ms delay, so the late J3 answer has arrived by now. Checking
    // earlier would pass even if that answer later replaced the list.
    testsupport::spinEventLoop(std::chrono::milliseconds(400));
    // The loop below would pass without checking anything if the list were empty.
    ASSERT_FALSE(page->choices().empty());
    for (const BindChoice& c : page->choices()) {
        EXPECT_TRUE(c.name.startsWith(QStringLiteral("WY-M4R"))) << c.name.toStdString();
    }

    page->chooseType(0);
    ASSERT_TRUE(waitUntil([&] { return !page->devicesLoading(); }));
    page->chooseDevice(1); // "WY-J3-0201"
    ASSERT_TRUE(page->selectedDevice());
    EXPECT_EQ(page->selectedDevice()->entityId, kGateCamera);
    // Choosing a type normally loads a new device list, but the type already chosen must not throw
    // away the device the user picked.
    page->chooseType(0);
    EXPECT_TRUE(page->selectedDevice()) << "the same type keeps the device";

    sim.clearRequests();
    page->bind();
    EXPECT_EQ(answer(true), QStringLiteral("Bind device \"WY-J3-0201\" to project \"Hillside Slope\"?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Bound successfully")));
    EXPECT_TRUE(*bound);
    // The order is part of the check: the relation is made first, and the marker is stored on the
    // device after it.
    EXPECT_EQ(writes(),
        (QStringList {QStringLiteral("POST /api/relation"),
            QStringLiteral("POST /api/plugins/telemetry/DEVICE/") + kGateCamera
                + QStringLiteral("/attributes/SERVER_SCOPE")}));
    EXPECT_EQ(sim.requests().back().body, R"({"floorPlanMarker":{"x":10.0,"y":10.0}})");
}

TEST_F(EditorAndBindPageTest, ARefusedMarkerFailsTheBindAndKeepsThePageOpen)
{
    // The project gets its floor plan here, with the size of the picture, so the picker can work
    // out the plan's area without waiting for a download.
    ProjectInfo tunnel;
    tunnel.id = AssetId(kTunnel);
    tunnel.name = QStringLiteral("Riverside Tunnel");
    FloorPlan plan;
    plan.publicLink = QStringLiteral("/api/images/public/tunnel-plan");
    plan.imageWidth = 2000;
    plan.imageHeight = 1000;
    tunnel.floorPlans = std::vector<FloorPlan> {plan};
    auto* page = new DeviceBindPage(env, tunnel, {});
    push(page);
    page->resize(800, 600);
    MarkerPickerView* picker = page->picker();
    ASSERT_TRUE(picker->hasPlan());
    const QRectF shown = picker->geometry().planRect();
    // The picker draws the plan 12 pixels in from its edge, and planRect does not include that
    // offset, so it is added to the click. A quarter of the width and half of the height then give
    // 25 and 50 percent.
    click(picker, QPointF(shown.left() + 12 + shown.width() / 4, shown.top() + 12 + shown.height() / 2));
    EXPECT_NEAR(picker->position().x, 25.0, 0.01);
    EXPECT_NEAR(picker->position().y, 50.0, 0.01);

    page->chooseType(2);
    ASSERT_TRUE(waitUntil([&] { return !page->devicesLoading(); }));
    page->chooseDevice(0);
    // The relation is not an attribute, so this refusal hits the marker, the later of the two
    // writes. The bind is still reported as failed, and the page stays open for another try.
    sim.setRefuseAttributeWrites(true);
    page->bind();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("Bind failed: The platform refused the change")));
    EXPECT_EQ(view->currentPage(), page);
}

class DataCenterPageTest : public ProjectsPageTest {
protected:
    // Makes a file of 2048 bytes whose modification time lies the given number of seconds in the
    // past, creating the folder if needed. The page sorts by that time, so the tests control the
    // order without having to wait between files.
    QString write(const QString& folder, const QString& name, int secondsAgo)
    {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(2048, 'x'));
        f.close();
        // Qt sets a file's time only while the file is open. Append mode leaves the content alone,
        // and the content was closed beforehand so that no late write moves the time back to now.
        f.open(QIODevice::Append);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
        return path;
    }
};

TEST_F(DataCenterPageTest, ListsOpensRevealsSharesAndDeletes)
{
    const QString older = write(documents.path(), QStringLiteral("WY-M4R-0001.csv"), 600);
    const QString newer = write(documents.path(), QStringLiteral("WY-M4R-0001.xlsx"), 60);
    write(QDir(documents.path()).filePath(kTunnel), QStringLiteral("Tunnel_displacementX.csv"), 5);
    auto* page = new DataCenterPage(env, false, std::nullopt);
    push(page);
    // Three files were written but two are expected: the one inside the project's folder belongs
    // to that project's own page.
    ASSERT_TRUE(waitUntil([&] { return page->files().size() == 2; }));
    EXPECT_EQ(page->files()[0].path, newer) << "newest first; the project folder is not listed here";
    EXPECT_EQ(page->countText(), QStringLiteral("2 files"));
    EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("backButton"))->isVisibleTo(page));

    // findChild returns the first button of that name, which belongs to the first row. All three
    // actions must therefore act on the newest file.
    page->findChild<QToolButton*>(QStringLiteral("openFile"))->click();
    page->findChild<QToolButton*>(QStringLiteral("revealFile"))->click();
    page->findChild<QToolButton*>(QStringLiteral("shareFile"))->click();
    EXPECT_EQ(opened, QStringList {newer});
    EXPECT_EQ(revealed, QStringList {newer});
    EXPECT_EQ(shared, QStringList {newer});
    // Makes the opening of files fail from here on, so the page has to tell the user instead of
    // staying silent.
    openSucceeds = false;
    page->openFile(older);
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to open file, please try again")));

    page->deleteFile(older);
    EXPECT_EQ(answer(true), QStringLiteral("This action cannot be undone. Delete \"WY-M4R-0001.csv\"?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_EQ(page->files().size(), 1u);

    // One file is gone before "Delete All" runs: "failed" and the folder listed again.
    const QString extra = write(documents.path(), QStringLiteral("extra.csv"), 1);
    // The list is read again by hand so that it includes the new file, which is then removed
    // behind the page's back. The question still speaks of 2 files because it counts the list, not
    // the folder.
    testsupport::runTask(page->loadFiles());
    ASSERT_EQ(page->files().size(), 2u);
    QFile::remove(extra);
    page->deleteAllFiles();
    EXPECT_EQ(answer(true), QStringLiteral("This action cannot be undone. Delete all 2 files?"));
    EXPECT_TRUE(waitForToast(QStringLiteral("failed")));
    // The missing file must not stop the others from being deleted: the list is read again after
    // the failure and ends up empty.
    EXPECT_TRUE(waitUntil([&] { return page->files().empty(); }));
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_FALSE(page->deleteAllButton()->isVisibleTo(page)) << "no files: no \"Delete All\"";
}

TEST_F(DataCenterPageTest, AProjectsFolderAndAnUnsafeProjectId)
{
    write(QDir(documents.path()).filePath(kTunnel), QStringLiteral("a.csv"), 5);
    write(QDir(documents.path()).filePath(kTunnel), QStringLiteral("b.csv"), 50);
    auto* page = new DataCenterPage(env, true, kTunnel);
    push(page);
    ASSERT_TRUE(waitUntil([&] { return page->files().size() == 2; }));
    page->deleteAllFiles();
    answer(true);
    EXPECT_TRUE(waitForToast(QStringLiteral("successful")));
    EXPECT_TRUE(page->files().empty());
    back();

    auto* unsafe = new DataCenterPage(env, true, QStringLiteral("../escape"));
    // The id would lead to a folder beside the documents folder. The page must report an error and
    // must not create that folder, which the last check looks for.
    push(unsafe);
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to read files. Please try again later.")));
    EXPECT_FALSE(QDir(QDir(documents.path()).filePath(QStringLiteral("../escape"))).exists());
}

class ProjectPagesShownTest : public ProjectDetailPageTest {
protected:
    // Every page of the area as it is opened, made ready to be looked at.
    struct ShownPage {
        const char* name;
        // The page is built by a function so that each round gets a new one, made in the language
        // or with the answer delay set at that moment.
        std::function<QWidget*()> make;
        // Receives the widget that make has just built, which is why each entry may cast it to its
        // own page type.
        std::function<void(QWidget*)> prepare;
    };

    std::vector<ShownPage> shownPages()
    {
        // Gives the page of files something to list, so that it is not shown in its empty state.
        QFile csv(QDir(documents.path()).filePath(QStringLiteral("WY-M4R-0001.csv")));
        csv.open(QIODevice::WriteOnly);
        csv.write(QByteArray(5000, 'x'));
        csv.close();
        // Read in full from the platform, so the pages get the floor plans too, unlike a project
        // with only an id and a name. The call needs an answer, so shownPages must run while the
        // simulator still answers promptly.
        ProjectInfo tunnel = testsupport::runTask(ProjectInfo::queryById(platform(), AssetId(kTunnel)));
        // The functions run after this one has returned, so they hold the project by value. They
        // also hold the fixture, which must outlive the returned list.
        return {
            {"list", [this] { return new ProjectListPage(env); },
                [](QWidget* p) { waitUntil([p] { return !static_cast<ProjectListPage*>(p)->loading(); }); }},
            {"detail", [this, tunnel] { return new ProjectDetailPage(env, tunnel); },
                [](QWidget* p) {
                    auto* page = static_cast<ProjectDetailPage*>(p);
                    waitUntil([page] { return page->reloadCounter() == 1 && !page->dataTab()->markSet().loading(); });
                    // Device marks start out hidden, so the chip is clicked to have both kinds of
                    // marks in the picture.
                    emit page->dataTab()->deviceChip()->clicked();
                }},
            {"card", [this, tunnel] { return new ProjectDetailPage(env, tunnel); },
                [](QWidget* p) {
                    auto* page = static_cast<ProjectDetailPage*>(p);
                    waitUntil([page] { return page->reloadCounter() == 1 && !page->dataTab()->markSet().loading(); });
                    page->dataTab()->openMark(3);
                }},
            {"editor", [this] { return new SaveProjectPage(env, AssetId(kDam), {}); },
                [](QWidget* p) { waitUntil([p] { return !static_cast<SaveProjectPage*>(p)->loading(); }); }},
            {"bind", [this, tunnel] { return new DeviceBindPage(env, tunnel, {}); },
                [](QWidget* p) { static_cast<DeviceBindPage*>(p)->chooseType(0); }},
            {"files", [this] { return new DataCenterPage(env, false, std::nullopt); }, [](QWidget*) {}},
            {"assets", [this, tunnel] { return new AssetManagePage(env, tunnel); },
                [](QWidget* p) {
                    auto* page = static_cast<AssetManagePage*>(p);
                    waitUntil([page] { return !page->deviceTab()->loading(); });
                }},
            {"modify",
                [this] {
                    Device device;
                    device.id = DeviceId(kPortalCamera);
                    device.name = QStringLiteral("WY-M4R-0101");
                    return new DeviceModifyPage(env, device, kTunnel, QStringLiteral("Portal camera"), {});
                },
                [](QWidget* p) { waitUntil([p] { return !static_cast<DeviceModifyPage*>(p)->loading(); }); }},
            {"point",
                [this, tunnel] {
                    MonitoringPoint point;
                    point.id = AssetId(kPortalEast);
                    point.label = QStringLiteral("Portal east");
                    return new SaveMonitoringPointPage(env, tunnel, point, {});
                },
                [](QWidget* p) {
                    auto* page = static_cast<SaveMonitoringPointPage*>(p);
                    // The point's device and the list of targets arrive separately, and the form
                    // is complete only when both are there.
                    waitUntil([page] { return page->selectedDevice() && !page->targetsLoading(); });
                }},
            {"points", [this, tunnel] { return new AssetManagePage(env, tunnel); },
                [](QWidget* p) {
                    auto* page = static_cast<AssetManagePage*>(p);
                    page->setCurrentTab(AssetManagePage::Tab::monitoringPoint);
                    waitUntil([page] { return !page->pointTab()->loading(); });
                }},
        };
    }
};

// Draws the projects pages as the user sees them, in English, both Chinese scripts and
// Russian, in the page area of the smallest window and large. Skipped unless
// WY_SCREENSHOT_DIR names a folder for the pictures.
TEST_F(ProjectPagesShownTest, ScreenshotsOfThePages)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    const std::vector<ShownPage> pages = shownPages();
    for (Language language : {Language::en_US, Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
        AppLocalizer::instance().setLanguage(language);
        for (const ShownPage& p : pages) {
            QWidget* page = p.make();
            router->pushPage(page);
            // The page is prepared in the large window and then shrunk, so each page goes through
            // the same resizing a user could cause.
            window->resize(1280, 900);
            p.prepare(page);
            for (const QSize size : {kSmallestPageArea, QSize(1280, 900)}) {
                window->resize(size);
                testsupport::spinEventLoop(std::chrono::milliseconds(600));
                // The first arg call fills the folder, page name and language in one go, so text
                // in them that looks like a placeholder is left alone. The window's width fills
                // the last place, giving names that end in _1280.png for the large size.
                EXPECT_TRUE(window->grab().save(QStringLiteral("%1/projects_%2_%3_%4.png")
                                                    .arg(dir, QString::fromLatin1(p.name), languageLocaleTag(language))
                                                    .arg(size.width())));
            }
            // Sheets hang under the window, not under the page that opened them. They are closed
            // before going back so that none lies over the next page.
            for (QWidget* w : window->findChildren<KitBottomSheet*>()) {
                w->close();
            }
            back();
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// In the smallest window every page fits its width in the longest languages: nothing
// is pushed out to the side, whatever does not fit in height scrolls.
TEST_F(ProjectPagesShownTest, EveryPageFitsTheSmallestWindow)
{
    const std::vector<ShownPage> pages = shownPages();
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        for (const ShownPage& p : pages) {
            QWidget* page = p.make();
            router->pushPage(page);
            // Waiting and clicking happen at the large size, and the window is shrunk only then.
            // What is measured is a filled page, not one that is still loading.
            window->resize(1280, 900);
            p.prepare(page);
            window->resize(kSmallestPageArea);
            testsupport::spinEventLoop(std::chrono::milliseconds(300));
            // overflow returns a description of whatever sticks out of the page area, so an empty
            // list means that everything fits, and a failure names what does not.
            EXPECT_EQ(overflow(window.get(), kSmallestPageArea), QStringList())
                << p.name << " in " << languageLocaleTag(language).toStdString();
            for (QWidget* w : window->findChildren<KitBottomSheet*>()) {
                w->close();
            }
            back();
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// Each page of the area that closes while the platform has not answered its calls ends
// them: the replies are aborted, the coroutines resumed and freed.
TEST_F(ProjectPagesShownTest, APageThatClosesEndsThePlatformCallsItWaitsFor)
{
    const std::vector<ShownPage> pages = shownPages();
    // Setting up the pages has asked the platform for the project. Those replies must be gone
    // first, or they would be counted as belonging to the first page.
    ASSERT_TRUE(testsupport::repliesEnd(&platform()));
    for (const ShownPage& p : pages) {
        // The wait for a request below would run into its time limit for a page that sends none.
        if (QLatin1String(p.name) == QLatin1String("files")) {
            continue; // only local files
        }
        SCOPED_TRACE(p.name);
        // 3,600,000 ms is one hour, so no answer can arrive during the test and the page is sure
        // to close while it waits.
        sim.http().setRequestDelay(3'600'000);
        sim.clearRequests();
        // prepare is not called here, because it waits for loading to end and the answers are
        // being held back.
        QWidget* page = p.make();
        router->pushPage(page);
        // The bind page asks the platform for devices only after a type has been chosen, so one is
        // chosen to have a call under way.
        if (auto* bind = qobject_cast<DeviceBindPage*>(page)) {
            bind->chooseType(0);
        }
        // Closing the page before its request has reached the simulator would not test an
        // unanswered call. Only when one has arrived, and a reply is still open on the client's
        // side, does going back show anything.
        ASSERT_TRUE(waitUntil([&] { return !sim.requests().empty(); }));
        EXPECT_GT(testsupport::repliesOf(&platform()), 0);
        back();
        EXPECT_TRUE(testsupport::repliesEnd(&platform())) << testsupport::repliesOf(&platform()) << " replies left";
        // The delay is taken away after each page, so that whatever runs next gets its answers at
        // once.
        sim.http().setRequestDelay(0);
    }
}
