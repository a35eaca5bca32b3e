// The work-order list and detail pages against the simulated platform on loopback
// (offscreen): the list's filters as the platform receives them, search, paging, the
// delete right and its refusals; the detail's rights per user and its status changes.
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "support/page_close.h"
#include "support/platform_pages_fixture.h"
#include "support/test_page_context.h"
#include "support/test_shell.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/save_workorder_page.h"
#include "ui/workorders/workorder_detail_page.h"
#include "ui/workorders/workorder_list_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

using brenmor_client::Workorder;
using platformsim::PlatformSim;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Drives the real list and detail pages in an offscreen window and compares what they show with
// what the simulated platform was asked. A test signs a user in, pushes a page onto the router,
// acts on it through its methods or mouse events, waits for loading to end and then reads the
// widgets and the recorded requests. Stored work orders can be edited directly in the simulator
// between two loads. Most of the waiting is tied to a condition; fixed pauses are there to show
// that nothing more happens.
const QString kFind = QStringLiteral("/r/QorWorkorder__findPageWithUsers");
const QString kDelete = QStringLiteral("/r/QorWorkorder__deleteWorkorder");
const QString kSetStatus = QStringLiteral("/r/QorWorkorder__setStatus");
const QString kDetail = QStringLiteral("/r/QorWorkorder__getDetail");

// User ids of the fixture and of the work-order role users.
const QString kOperator = QStringLiteral("6a000000-0000-4000-8000-000000000001"); // nop-admin
const QString kViewer = QStringLiteral("6a000000-0000-4000-8000-000000000002"); // "viewer" only
const QString kRegionAdmin = QStringLiteral("6a000000-0000-4000-8000-000000000101"); // manager
const QString kNoRoles = QStringLiteral("6a000000-0000-4000-8000-000000000105");

class WorkorderPagesTest : public testsupport::PlatformPagesTest {
protected:
    void SetUp() override
    {
        // Set before any page exists, because the tests compare English texts and an earlier test
        // may have stopped while another language was active.
        AppLocalizer::instance().setLanguage(Language::en_US);
        PlatformPagesTest::SetUp();
        sim.seedWorkorderUsers();
        sim.seedWorkorders(45, 1'760'000'000'000);
        showRouter(QSize(900, 700));
        // Gives the router a bottom page, so that the pages pushed by the tests can be popped
        // again.
        router->go(QStringLiteral("/account"));

        pageContext.context->login = login.get();
        // The pages navigate through these two callbacks, so what they open lands on the same
        // router that the tests inspect.
        pageContext.context->push = [this](QWidget* page) { router->pushPage(page); };
        pageContext.context->back = [this] { router->popPage(); };
        auto e = std::make_shared<WorkorderEnv>();
        e->context = pageContext.context;
        e->editorPage = [this](std::optional<QString> id, std::optional<WorkorderSaveDraft> draft,
                            std::function<void()> onSaved) {
            // Kept for the test to look at: an empty id and an empty draft are what the create
            // page is opened with, while editing passes both.
            editorId = id;
            editorDraft = draft;
            saveEditor = std::move(onSaved);
            auto* page = new QWidget();
            // The name is how the tests recognise that the editor has become the current page.
            page->setObjectName(QStringLiteral("editor"));
            return page;
        };
        env = e;
    }

    WorkorderListPage* openList()
    {
        auto* page = new WorkorderListPage(env);
        router->pushPage(page);
        // An EXPECT and not an ASSERT, since ASSERT needs a function returning void. After a
        // timeout the page is still returned and the test goes on with the failure recorded.
        EXPECT_TRUE(waitUntil([&] { return !page->list().loading(); }));
        return page;
    }

    // The list queries from the first page (the list may go on with further pages by
    // itself while its end is in view).
    std::vector<Json> findQueries() const
    {
        std::vector<Json> queries;
        for (const auto& r : sim.requestsTo(QStringLiteral("POST"), kFind)) {
            // Offset 0 marks a fresh load of the list. Counting all requests would make the
            // numbers depend on how many further pages the view happened to fetch.
            if (r.json()["query"]["offset"] == 0) {
                queries.push_back(r.json()["query"]);
            }
        }
        return queries;
    }
    // The offsets asked for since the last first page.
    std::vector<int> offsetsSinceReload() const
    {
        std::vector<int> offsets;
        for (const auto& r : sim.requestsTo(QStringLiteral("POST"), kFind)) {
            const int offset = r.json()["query"]["offset"].get<int>();
            // A first page starts the count afresh: requests at 0, 20, 0, 20, 40 leave 0, 20, 40.
            if (offset == 0) {
                offsets.clear();
            }
            offsets.push_back(offset);
        }
        return offsets;
    }

    // Waits until the list has settled after `requests` loads from the first page.
    bool settledAfter(WorkorderListPage* page, std::size_t requests)
    {
        // The number of loads is checked together with the loading state, because just after an
        // action the list may still be idle, as during the search delay. The number counts from
        // the last clearing of the request log and includes the load made on opening.
        return waitUntil([&] { return findQueries().size() >= requests && !page->list().loading(); });
    }

    KitDialog* openDialog() { return testsupport::waitForDialog(window.get(), std::chrono::seconds(3)); }
    // Returns false when no dialog turns up in time, so callers assert on it; otherwise a missing
    // question would look like an answer given.
    bool answer(bool confirm)
    {
        KitDialog* dialog = openDialog();
        if (!dialog) {
            return false;
        }
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        return true;
    }
    bool waitForToast(const QString& text) { return testsupport::waitForToast(window.get(), text); }

    // Closes the top page and deletes it now, as the event loop would.
    void closeTop()
    {
        router->popPage();
        // The null receiver covers all objects of this thread, while the type limits it to pending
        // deletions; other posted events stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Hands out the simulator's own array, so a change is what the next request reads. Adding an
    // element may move the others: a reference to one work order must not be used after another
    // has been stored.
    Json& storedWorkorders() { return sim.store().nop()["workorders"]; }

    // A stored work order made to measure: its creator, assignees and collaborators.
    void storeWorkorder(const QString& id, const QString& status, const QString& creator,
        const QStringList& assignees = {}, const QStringList& collaborators = {})
    {
        // People are stored with their id alone; a test that needs a mail address on the page adds
        // it itself.
        auto info = [](const QString& userId) { return Json {{"userId", userId.toStdString()}}; };
        Json view = Json::object();
        view["workorder"] = {{"id", id.toStdString()}, {"workorderType", "GENERAL"}, {"title", "Made to measure"},
            {"description", ""}, {"status", status.toStdString()}, {"createdBy", creator.toStdString()},
            {"createTime", 1'760'000'000'000}};
        view["creator"] = info(creator);
        // The lists are written even when empty. No closing time is stored, not even for the
        // status CLOSED, and a later test relies on that.
        view["assignees"] = Json::array();
        for (const QString& a : assignees) {
            view["assignees"].push_back(info(a));
        }
        view["collaborators"] = Json::array();
        for (const QString& c : collaborators) {
            view["collaborators"].push_back(info(c));
        }
        view["refs"] = Json::array();
        view["relatedAlarms"] = Json::array();
        view["events"] = Json::array();
        // Appended at the end, which is why tests adjust the work order they just stored through
        // back().
        storedWorkorders().push_back(view);
    }

    WorkorderDetailPage* openDetail(const QString& id)
    {
        // Nothing but the id is filled in, so title, status and people seen on the page come from
        // its own load.
        Workorder w;
        w.id = id;
        auto* page = new WorkorderDetailPage(env, w);
        router->pushPage(page);
        // Waits for the user as well as for the detail, because the edit button and the status
        // choices depend on both.
        EXPECT_TRUE(waitUntil([&] { return !page->loading() && page->userLoaded(); }));
        return page;
    }

    testsupport::TestPageContext pageContext;
    WorkorderEnvPtr env;
    std::optional<QString> editorId;
    std::optional<WorkorderSaveDraft> editorDraft;
    // Empty until an editor has been opened, and calling an empty std::function throws. Tests
    // therefore wait for the editor page first.
    std::function<void()> saveEditor;
};

} // namespace

// ---------------------------------------------------------------------------------------
// List

TEST_F(WorkorderPagesTest, FiltersReachThePlatformExactlyAsBuilt)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();

    // The default: the unclosed statuses joined by "or", with nothing around them.
    ASSERT_EQ(findQueries().size(), 1u);
    // Objects are compared without regard to key order, but arrays are not: the order of the
    // statuses is part of the check.
    EXPECT_EQ(findQueries()[0], Json::parse(R"({"offset":0,"limit":20,"filter":{"$type":"or","$body":[
            {"$type":"eq","name":"status","value":"OPEN"},
            {"$type":"eq","name":"status","value":"PROCESSING"},
            {"$type":"eq","name":"status","value":"WAIT_ACCEPTANCE"}]},
            "orderBy":[{"name":"createTime","desc":true}]})"));
    EXPECT_EQ(page->statusMenuButton()->text().left(8), QStringLiteral("Unclosed"));

    // All and all: no filter at all.
    page->chooseStatus(QString());
    ASSERT_TRUE(settledAfter(page, 2));
    EXPECT_FALSE(findQueries().back().contains("filter"));
    EXPECT_TRUE(page->statusMenuButton()->text().startsWith(QStringLiteral("Status")));
    // At least one full page, not an exact number, as the list may already have fetched more while
    // its end was in view.
    ASSERT_GE(page->shownIds().size(), 20);
    EXPECT_EQ(page->shownIds().first(), QStringLiteral("WO-S001"));

    // Closed, general and a search word with blanks around it.
    page->chooseStatus(QStringLiteral("CLOSED"));
    // Each choice is allowed to settle before the next one is made, so every step adds one
    // first-page load and the counts 3, 4 and 5 can be relied on.
    ASSERT_TRUE(settledAfter(page, 3));
    page->chooseType(QStringLiteral("GENERAL"));
    ASSERT_TRUE(settledAfter(page, 4));
    page->searchField()->setText(QStringLiteral("  pier  "));
    ASSERT_TRUE(settledAfter(page, 5));
    // The search word is trimmed and looked for in three fields. The groups follow in the order
    // search, status, type, and a single status stands as a plain "eq" without an "or" around it.
    EXPECT_EQ(findQueries().back()["filter"], Json::parse(R"({"$type":"and","$body":[
            {"$type":"or","$body":[
                {"$type":"contains","name":"title","value":"pier"},
                {"$type":"contains","name":"description","value":"pier"},
                {"$type":"contains","name":"id","value":"pier"}]},
            {"$type":"eq","name":"status","value":"CLOSED"},
            {"$type":"eq","name":"workorderType","value":"GENERAL"}]})"));

    // Choosing the current values asks nothing.
    page->chooseStatus(QStringLiteral("CLOSED"));
    page->chooseType(QStringLiteral("GENERAL"));
    // Gives an unwanted request time to reach the platform before the count is read.
    spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(findQueries().size(), 5u);
}

TEST_F(WorkorderPagesTest, SearchIsDebouncedAndComparedTrimmed)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();
    // Switches to all statuses first, so that a work order is found whatever its status and the
    // later check for a missing filter holds.
    page->chooseStatus(QString());
    ASSERT_TRUE(settledAfter(page, 2));

    // Typing a word letter by letter asks once, 320 ms after the last letter.
    for (const char* typed : {"S", "Se", "See", "Seeded work order 7"}) {
        page->searchField()->setText(QString::fromLatin1(typed));
        // With 50 ms between the letters, each one arrives well inside the 320 ms and restarts the
        // wait.
        spinEventLoop(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(findQueries().size(), 2u) << "nothing before the debounce ends";
    ASSERT_TRUE(settledAfter(page, 3));
    // Longer than one debounce, so a second query caused by an earlier letter would have arrived
    // by now.
    spinEventLoop(std::chrono::milliseconds(400));
    EXPECT_EQ(findQueries().size(), 3u);
    // One hit is enough because the seeded numbers end at 45; from 70 on, further titles would
    // contain the same text.
    EXPECT_EQ(page->shownIds(), QStringList {QStringLiteral("WO-S007")});

    // A text that trims to the applied one, or typed and deleted back, asks nothing.
    page->searchField()->setText(QStringLiteral(" Seeded work order 7  "));
    spinEventLoop(std::chrono::milliseconds(60));
    page->searchField()->setText(QStringLiteral("Seeded work order 7x"));
    spinEventLoop(std::chrono::milliseconds(60));
    page->searchField()->setText(QStringLiteral("Seeded work order 7"));
    // The pauses above add up to 120 ms, so the text with the "x" is replaced before its wait is
    // over. These 500 ms let the last wait run out, and its text equals the one already applied.
    spinEventLoop(std::chrono::milliseconds(500));
    EXPECT_EQ(findQueries().size(), 3u);

    // The clear button empties the box: the whole list again after 320 ms.
    page->searchField()->clear();
    ASSERT_TRUE(settledAfter(page, 4));
    EXPECT_FALSE(findQueries().back().contains("filter"));
    EXPECT_GE(page->shownIds().size(), 20);
}

TEST_F(WorkorderPagesTest, PagesEndWhereTheTotalSays)
{
    signInAs(QStringLiteral("operator@example.com"));
    // The totals lie around a page border: 20 fill one page exactly and must not cause a request
    // for an empty second one, 21 need a second page for a single row, and 47 need three.
    const struct {
        int stored;
        std::vector<int> offsets;
    } cases[] = {{20, {0}}, {21, {0, 20}}, {47, {0, 20, 40}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Removes the work orders the simulator held before, so that the total is exactly the
        // number of this case.
        storedWorkorders() = Json::array();
        sim.seedWorkorders(c.stored, 1'760'000'000'000);
        // settledAfter counts from here: the first load is the default filter on opening, the
        // second the switch to all statuses.
        sim.clearRequests();
        WorkorderListPage* page = openList();
        page->chooseStatus(QString());
        ASSERT_TRUE(settledAfter(page, 2));
        // Five rounds are more than the two that 47 work orders need. The surplus calls must send
        // nothing, which the list of offsets then proves.
        for (int i = 0; i < 5; ++i) {
            page->loadMore();
            ASSERT_TRUE(waitUntil([&] { return !page->list().loading(); }));
        }
        EXPECT_EQ(offsetsSinceReload(), c.offsets);
        EXPECT_EQ(page->shownIds().size(), c.stored);
        QStringList expected;
        for (int i = 1; i <= c.stored; ++i) {
            // Pads the number to three digits, giving WO-S001 up to WO-S047 in the order in which
            // the page should show them.
            expected << QStringLiteral("WO-S%1").arg(i, 3, 10, QLatin1Char('0'));
        }
        EXPECT_EQ(page->shownIds(), expected) << "newest first, no page twice";
        router->popPage();
    }
}

TEST_F(WorkorderPagesTest, AFailedFirstPageOffersRetryAndAnEmptyListSaysSo)
{
    signInAs(QStringLiteral("operator@example.com"));
    // Armed before the page is created, because opening it sends the first query at once.
    sim.failNext(
        QStringLiteral("POST"), kFind, PlatformSim::nopError(500, QStringLiteral("x"), QStringLiteral("boom")));
    WorkorderListPage* page = openList();
    EXPECT_EQ(page->stateText(), QStringLiteral("Failed to load work orders. Please retry."));
    EXPECT_TRUE(page->shownIds().isEmpty());
    page->retry();
    // Waiting for the end of loading alone could succeed before the retry has begun; the rows show
    // that it went through.
    ASSERT_TRUE(waitUntil([&] { return !page->list().loading() && !page->shownIds().isEmpty(); }));
    EXPECT_TRUE(page->stateText().isEmpty() || page->stateText() == AppL10n::current().loading());

    page->searchField()->setText(QStringLiteral("no such thing"));
    // An empty result has its own text, distinct from the failure text above.
    ASSERT_TRUE(waitUntil([&] { return page->stateText() == QStringLiteral("No work orders"); }));
}

TEST_F(WorkorderPagesTest, DeleteButtonsFollowTheRoles)
{
    // The third user's role is written with capitals and blanks around it, so this row fails if
    // roles are compared without trimming or with regard to case.
    const struct {
        const char* user;
        bool deletes;
    } cases[] = {
        {"operator@example.com", true}, // nop-admin
        {"vendor@example.com", true}, // qor-vendor-maintainer
        {"caps.admin@example.com", true}, // "  QOR-Platform-Admin  "
        {"region.admin@example.com", false}, // a manager only
        {"noroles@example.com", false},
        {"viewer@example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        signInAs(QString::fromLatin1(c.user));
        WorkorderListPage* page = openList();
        // Until the user is known nobody may delete. Without this wait the rows expecting no
        // button would pass for the wrong reason.
        ASSERT_TRUE(waitUntil([&] { return page->userLoaded(); }));
        ASSERT_FALSE(page->shownIds().isEmpty());
        for (const QString& id : page->shownIds()) {
            // An invalid rectangle for the button has to mean that there is no button, so the card
            // itself is first shown to have a place.
            ASSERT_TRUE(page->cardRect(id).isValid()) << id.toStdString();
            EXPECT_EQ(page->deleteButtonRect(id).isValid(), c.deletes) << id.toStdString();
        }
        router->popPage();
    }
    WorkorderListModel unknown;
    EXPECT_FALSE(unknown.canDelete()) << "nobody deletes before the user is known";
}

TEST_F(WorkorderPagesTest, DeleteAsksThenDeletesOrReportsTheRefusal)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();
    ASSERT_TRUE(waitUntil([&] { return page->userLoaded(); }));
    const QString first = page->shownIds().first();

    // Dismissed: nothing is deleted. The tap on the card's delete button asks, and opens
    // no detail.
    const QRect button = page->deleteButtonRect(first);
    ASSERT_TRUE(button.isValid());
    // The button lies inside the card, so one click could be taken for both; the next step shows
    // that the button wins.
    ASSERT_TRUE(page->cardRect(first).contains(button));
    QTest::mouseClick(page->listViewport(), Qt::LeftButton, {}, button.center());
    KitDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->message(),
        QStringLiteral("This action cannot be undone. Delete \"%1\"?").arg(page->viewOf(first)->workorder.title));
    ASSERT_TRUE(answer(false));
    // A deletion sent in spite of the cancelled dialog would reach the platform within this pause.
    spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), kDelete).empty());

    // The platform refuses: "failed", the list stays.
    sim.failNext(QStringLiteral("POST"), kDelete,
        PlatformSim::nopError(403, QStringLiteral("nop.err.forbidden"), QStringLiteral("Not allowed")));
    // The number of loads before the refusal. It must stay the same afterwards, and the successful
    // deletion later has to raise it by one.
    const std::size_t queries = findQueries().size();
    // Calls the page directly instead of clicking; the question still comes up and has to be
    // answered.
    page->deleteWorkorder(*page->viewOf(first));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitForToast(QStringLiteral("failed")));
    EXPECT_EQ(findQueries().size(), queries);
    EXPECT_TRUE(page->shownIds().contains(first));

    // Confirmed: deleted, "Deleted successfully" and the list without it.
    page->deleteWorkorder(*page->viewOf(first));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitForToast(QStringLiteral("Deleted successfully")));
    ASSERT_TRUE(settledAfter(page, queries + 1));
    EXPECT_FALSE(page->shownIds().contains(first));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kDelete).back().json()["id"], first.toStdString());
}

TEST_F(WorkorderPagesTest, PullingTheListDownRefreshesItAndOpensNoCard)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();
    const std::size_t queries = findQueries().size();
    QWidget* viewport = page->listViewport();
    // The pull starts in the middle of a card, where a press and release without movement would
    // open the detail.
    const QPoint start = page->cardRect(page->shownIds().first()).center();
    // Delivers the event straight to the viewport, so it has been handled when the call returns.
    // The last argument is the set of buttons still held down, which is why it is empty for the
    // release.
    auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(0, 40), Qt::LeftButton);
    EXPECT_FALSE(page->indicatorText().isEmpty()) << "pulling shows the indicator";
    // The pull goes from 40 to 90 pixels before the release, far enough for the refresh that is
    // expected next.
    send(QEvent::MouseMove, start + QPoint(0, 90), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(0, 90), Qt::NoButton);
    ASSERT_TRUE(settledAfter(page, queries + 1));
    EXPECT_EQ(view->currentPage(), page) << "the pull opened a card";
    EXPECT_FALSE(page->shownIds().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return page->indicatorText().isEmpty(); })) << "the indicator settles";
}

TEST_F(WorkorderPagesTest, CardsFollowTheLanguage)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();
    const QString first = page->shownIds().first();
    const QString status = page->viewOf(first)->workorder.status;
    const QStringList english = page->cardTexts(first);
    ASSERT_GE(english.size(), 3);
    EXPECT_EQ(english.first(), workorderStatusLabel(AppL10n::current(), status));
    // Finds the position of the creator's text, not just whether it exists, because the same
    // position is read from the Russian texts below.
    const auto created = std::find_if(english.begin(), english.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("Created By "));
    }) - english.begin();
    // A position equal to the size means nothing was found, and using it as an index would read
    // past the end.
    ASSERT_LT(created, english.size()) << english.join(QLatin1Char('|')).toStdString();

    AppLocalizer::instance().setLanguage(Language::ru_RU);
    const QStringList russian = page->cardTexts(first);
    // English is restored before the assertions, since a failing ASSERT leaves the test at once.
    AppLocalizer::instance().setLanguage(Language::en_US);
    // Equal lengths make the position found in the English list valid in the Russian one.
    ASSERT_EQ(russian.size(), english.size());
    EXPECT_NE(russian, english);
    EXPECT_EQ(russian.first(), workorderStatusLabel(AppL10n::of(Language::ru_RU), status));
    EXPECT_TRUE(russian[created].startsWith(AppL10n::of(Language::ru_RU).woCreatedBy() + QLatin1Char(' ')));
    EXPECT_EQ(page->cardTexts(first), english) << "and back";
}

TEST_F(WorkorderPagesTest, ClosingTheDetailAlwaysReloadsTheCreatePageOnlyWhenSaved)
{
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderListPage* page = openList();
    // Carried through the whole test and raised by one for each reload that is expected.
    std::size_t queries = findQueries().size();

    page->openCreatePage();
    ASSERT_TRUE(waitUntil([&] { return view->currentPage()->objectName() == QStringLiteral("editor"); }));
    EXPECT_FALSE(editorId.has_value());
    EXPECT_FALSE(editorDraft.has_value());
    closeTop();
    // Long enough for a reload to show up if closing alone had caused one.
    spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(findQueries().size(), queries) << "closed without saving";

    page->openCreatePage();
    ASSERT_TRUE(waitUntil([&] { return view->currentPage()->objectName() == QStringLiteral("editor"); }));
    // The callback is called while the editor is still open, and the reload is checked after the
    // page has closed.
    saveEditor();
    closeTop();
    ASSERT_TRUE(settledAfter(page, ++queries));

    // A tap on the card (away from its delete button) opens its detail.
    const QString first = page->shownIds().first();
    QTest::mouseClick(page->listViewport(), Qt::LeftButton, {}, page->cardRect(first).center());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<WorkorderDetailPage*>(view->currentPage()) != nullptr; }));
    // Read without waiting for the load: the id is there from the start because the page was given
    // the work order of the card.
    EXPECT_EQ(qobject_cast<WorkorderDetailPage*>(view->currentPage())->detail().workorder.id, first);
    closeTop();
    ASSERT_TRUE(settledAfter(page, ++queries)) << "the detail page returns nothing, yet the list reloads";
}

// ---------------------------------------------------------------------------------------
// Detail

TEST_F(WorkorderPagesTest, RightsOfEachKindOfUser)
{
    // Work order WO-R1 in PROCESSING: created by the viewer, assigned to the user without
    // roles, with the operator's colleague as collaborator.
    storeWorkorder(QStringLiteral("WO-R1"), QStringLiteral("PROCESSING"),
        QStringLiteral(" ") + kViewer + QStringLiteral(" "), {kNoRoles},
        {QStringLiteral("6a000000-0000-4000-8000-000000000103")});
    // Each row signs in another user for the same stored work order, so the differences come from
    // the user alone. The options are compared in order and include the current status. The rows
    // for the creator and the collaborating manager show rights from the work order itself, the
    // others mostly rights from roles.
    const struct {
        const char* user;
        bool edit;
        bool dropdown;
        QStringList options; // with the current status
    } cases[] = {
        // The creator (matched after trimming), no administrator: OPEN and CLOSED.
        {"viewer@example.com", true, true, {"OPEN", "PROCESSING", "CLOSED"}},
        // An assignee: PROCESSING and WAIT_ACCEPTANCE.
        {"noroles@example.com", false, true, {"PROCESSING", "WAIT_ACCEPTANCE"}},
        // A collaborator who is also a manager: all but WAIT_ACCEPTANCE... and with it.
        {"maintainer@example.com", true, true, {"OPEN", "PROCESSING", "WAIT_ACCEPTANCE", "CLOSED"}},
        // A manager only: no edit, PROCESSING and WAIT_ACCEPTANCE.
        {"region.admin@example.com", false, true, {"PROCESSING", "WAIT_ACCEPTANCE"}},
        // Administrators: everything.
        {"caps.admin@example.com", true, true, {"OPEN", "PROCESSING", "WAIT_ACCEPTANCE", "CLOSED"}},
        // Managers of another kind.
        {"dealer@example.com", false, true, {"PROCESSING", "WAIT_ACCEPTANCE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        signInAs(QString::fromLatin1(c.user));
        WorkorderDetailPage* page = openDetail(QStringLiteral("WO-R1"));
        // Visibility is asked relative to the page, so the answer does not depend on whether the
        // page itself is on screen.
        EXPECT_EQ(page->editButton()->isVisibleTo(page), c.edit);
        EXPECT_EQ(page->showsStatusDropdown(), c.dropdown);
        EXPECT_EQ(page->statusDropdown()->isVisibleTo(page), c.dropdown);
        if (c.dropdown) {
            EXPECT_EQ(page->statusOptionCodes(), c.options);
            // The current status is listed but cannot be chosen, for it would change nothing.
            EXPECT_FALSE(page->statusOptionEnabled(QStringLiteral("PROCESSING"))) << "the current one";
        }
        router->popPage();
    }
}

TEST_F(WorkorderPagesTest, AUserWithoutAnyRightSeesAReadOnlyPage)
{
    // The operator is the creator and nobody is assigned, so the viewer who signs in below has no
    // tie to this work order. In the test above the same user could edit because of being its
    // creator.
    storeWorkorder(QStringLiteral("WO-R2"), QStringLiteral("OPEN"), kOperator);
    signInAs(QStringLiteral("dealer@example.com")); // managers' roles of the dealer: not these
    storedWorkorders().back()["workorder"]["description"] = "";
    signInAs(QStringLiteral("viewer@example.com"));
    WorkorderDetailPage* page = openDetail(QStringLiteral("WO-R2"));
    EXPECT_FALSE(page->rights().act());
    EXPECT_FALSE(page->editButton()->isVisibleTo(page));
    EXPECT_FALSE(page->showsStatusDropdown());
    // The status still appears as plain text when there is no drop-down to show it.
    EXPECT_TRUE(page->fieldTexts().contains(QStringLiteral("Status: Open")));
    EXPECT_EQ(page->descriptionText(), QStringLiteral("No details"));
    EXPECT_FALSE(page->fieldTexts().join(QLatin1Char('|')).contains(QStringLiteral("Closed:")));
}

TEST_F(WorkorderPagesTest, StatusChangesAskFirstAndAnyStatusMayFollowAny)
{
    // Stored as closed but without a closing time, so the page has no "Closed:" field until a
    // later step closes it again.
    storeWorkorder(QStringLiteral("WO-R3"), QStringLiteral("CLOSED"), kOperator);
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderDetailPage* page = openDetail(QStringLiteral("WO-R3"));
    ASSERT_TRUE(page->showsStatusDropdown());
    EXPECT_TRUE(page->statusOptionEnabled(QStringLiteral("OPEN"))) << "a closed work order may be opened again";

    // The current status, or a cancelled dialog, sends nothing.
    page->chooseStatus(QStringLiteral("CLOSED"));
    // The current status opens no dialog at all. The short wait of 200 ms is meant to run out, and
    // null is the result wanted.
    EXPECT_EQ(testsupport::waitForDialog(window.get(), std::chrono::milliseconds(200)), nullptr);
    page->chooseStatus(QStringLiteral("OPEN"));
    KitDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->message(), QStringLiteral("Change work order status from \"Closed\" to \"Open\"?"));
    ASSERT_TRUE(answer(false));
    spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("POST"), kSetStatus).empty());
    EXPECT_EQ(page->detail().workorder.status, QStringLiteral("CLOSED"));

    // Confirmed: sent, "successful", reloaded; a closed work order showed its close time.
    EXPECT_TRUE(page->fieldTexts().join(QLatin1Char('|')).contains(QStringLiteral("Closed:")) == false);
    // Taken before the change, so that the reload after it can be told from the load on opening.
    const std::size_t loads = sim.requestsTo(QStringLiteral("POST"), kDetail).size();
    page->chooseStatus(QStringLiteral("OPEN"));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitForToast(QStringLiteral("successful")));
    // The toast alone does not mean the page has finished; the status change and the reload must
    // both be over before the detail is read.
    ASSERT_TRUE(waitUntil([&] { return !page->statusChanging() && !page->loading(); }));
    // Compares the complete body: the id and the target status, with nothing about the old one.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kSetStatus).back().json(),
        Json::parse(R"({"id":"WO-R3","data":{"targetStatus":"OPEN"}})"));
    EXPECT_GT(sim.requestsTo(QStringLiteral("POST"), kDetail).size(), loads);
    EXPECT_EQ(page->detail().workorder.status, QStringLiteral("OPEN"));
    EXPECT_TRUE(page->fieldTexts().contains(QStringLiteral("Status: Open")));

    // Then closed through the drop-down: the close time shows.
    page->chooseStatus(QStringLiteral("CLOSED"));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(
        waitUntil([&] { return page->detail().workorder.status == QStringLiteral("CLOSED") && !page->loading(); }));
    EXPECT_TRUE(page->fieldTexts().join(QLatin1Char('|')).contains(QStringLiteral("Closed:")));

    // A refused change: "failed", no reload, the status as it was.
    sim.failNext(QStringLiteral("POST"), kSetStatus,
        PlatformSim::nopError(403, QStringLiteral("nop.err.forbidden"), QStringLiteral("Not allowed")));
    // A refusal must leave this number as it is, because the page keeps its detail and does not
    // load again.
    const std::size_t before = sim.requestsTo(QStringLiteral("POST"), kDetail).size();
    page->chooseStatus(QStringLiteral("PROCESSING"));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(waitForToast(QStringLiteral("failed")));
    ASSERT_TRUE(waitUntil([&] { return !page->statusChanging(); }));
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kDetail).size(), before);
    EXPECT_EQ(page->detail().workorder.status, QStringLiteral("CLOSED"));
}

TEST_F(WorkorderPagesTest, OnlyTheLatestLoadCountsAndAFailedLoadKeepsTheDetail)
{
    storeWorkorder(QStringLiteral("WO-R4"), QStringLiteral("OPEN"), kOperator);
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderDetailPage* page = openDetail(QStringLiteral("WO-R4"));
    const QString title = page->detail().workorder.title;

    // The earlier of two loads fails late: no toast, and the later one is shown.
    sim.failNext(
        QStringLiteral("POST"), kDetail, PlatformSim::nopError(500, QStringLiteral("x"), QStringLiteral("boom")));
    // Aimed at the same next request as the failure above, so the first load fails only after the
    // second has had time to succeed.
    sim.delayNext(QStringLiteral("POST"), kDetail, 300);
    // Changed in the store while the page still shows the old title; seeing the new one proves
    // that a load was taken over.
    storedWorkorders().back()["workorder"]["title"] = "Renamed";
    auto first = page->load();
    auto second = page->load();
    // The later load is awaited first and the earlier one afterwards, so both have ended when the
    // title and the toasts are checked.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(page->detail().workorder.title, QStringLiteral("Renamed"));
    // Looks for the failure text alone, so other toasts would not disturb the check.
    EXPECT_TRUE(testsupport::takeToasts(window.get()).filter(QStringLiteral("Failed to load")).isEmpty());

    // A failing load alone: the toast, and the detail stays.
    sim.failNext(
        QStringLiteral("POST"), kDetail, PlatformSim::nopError(500, QStringLiteral("x"), QStringLiteral("boom")));
    runTask(page->load());
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load work orders. Please retry.")));
    // The title is still the one from the last good load, not blank and not an error text.
    EXPECT_EQ(page->detail().workorder.title, QStringLiteral("Renamed"));
    Q_UNUSED(title);
}

TEST_F(WorkorderPagesTest, EditOpensTheEditorWithTheShownValuesAndReloadsOnlyWhenSaved)
{
    storeWorkorder(QStringLiteral("WO-R5"), QStringLiteral("OPEN"), kOperator);
    // A reference into the simulator's array, good as long as no further work order is stored in
    // this test.
    Json& stored = storedWorkorders().back();
    // A work order without a type is handed to the editor as GENERAL, as checked below.
    stored["workorder"]["workorderType"] = nullptr;
    stored["workorder"]["description"] = "Pier 4";
    // Of the three references one reaches the editor: the project, with the blanks around its id
    // removed. The device has a blank id and the user is an assignee, not a related entity.
    stored["refs"] = Json::parse(R"([
        {"refRole":"RELATED","entityType":"PROJECT","entityId":" a1000000-0000-4000-8000-000000000001 "},
        {"refRole":"RELATED","entityType":"DEVICE","entityId":"  "},
        {"refRole":"ASSIGNEE","entityType":"USER","entityId":"6a000000-0000-4000-8000-000000000002"}])");
    signInAs(QStringLiteral("operator@example.com"));
    WorkorderDetailPage* page = openDetail(QStringLiteral("WO-R5"));
    const std::size_t loads = sim.requestsTo(QStringLiteral("POST"), kDetail).size();

    page->editButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->currentPage()->objectName() == QStringLiteral("editor"); }));
    EXPECT_EQ(editorId, QStringLiteral("WO-R5"));
    ASSERT_TRUE(editorDraft);
    EXPECT_EQ(editorDraft->title, QStringLiteral("Made to measure"));
    EXPECT_EQ(editorDraft->description, QStringLiteral("Pier 4"));
    EXPECT_EQ(editorDraft->workorderType, QStringLiteral("GENERAL"));
    // Asserted before the first element is read, as an empty list would make that access invalid.
    ASSERT_EQ(editorDraft->refs.size(), 1u) << "related ones with an id only";
    EXPECT_EQ(editorDraft->refs[0].id, QStringLiteral("a1000000-0000-4000-8000-000000000001"));
    closeTop();
    spinEventLoop(std::chrono::milliseconds(200));
    // Closing the editor without the saved callback must not load the detail again.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), kDetail).size(), loads);

    // Opens the same editor without the button; this time it is reported as saved before it
    // closes.
    page->openEditor();
    ASSERT_TRUE(waitUntil([&] { return view->currentPage()->objectName() == QStringLiteral("editor"); }));
    saveEditor();
    closeTop();
    EXPECT_TRUE(waitUntil([&] { return sim.requestsTo(QStringLiteral("POST"), kDetail).size() > loads; }));
}

TEST(WorkorderFieldGridTest, ColumnsFollowTheWidth)
{
    // The pairs sit on both sides of each limit: 439 still gives one column and 440 two, 759 still
    // two and 760 three.
    const struct {
        int width;
        int columns;
    } cases[] = {{300, 1}, {439, 1}, {440, 2}, {759, 2}, {760, 3}, {900, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(WorkorderFieldGrid::columnsFor(c.width), c.columns) << c.width;
    }
}

// The header's fields in Russian and traditional Chinese, in the page of the smallest
// window and in a large one, with the longest status and type: a label above its value
// lines up with its neighbours at the top, and no value is cut (a date once wrapped into
// two lines of which only the middle showed).
TEST_F(WorkorderPagesTest, HeaderFieldsAreWholeAndLineUpAtEverySize)
{
    storeWorkorder(QStringLiteral("WO-L1"), QStringLiteral("WAIT_ACCEPTANCE"), kOperator);
    storedWorkorders().back()["workorder"]["workorderType"] = "DEVICE_MAINTENANCE";
    // Given although the status is not closed, so that the closing time takes up a field as well;
    // it is needed for the five fields counted below.
    storedWorkorders().back()["workorder"]["closedTime"] = 1'760'100'000'000;
    storedWorkorders().back()["creator"]["email"] = "operator@example.com";
    signInAs(QStringLiteral("operator@example.com"));
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        for (const QSize size : {QSize(500, 288), QSize(1140, 868), QSize(800, 600)}) {
            const std::string where
                = std::to_string(size.width()) + " wide in " + languageLocaleTag(language).toStdString();
            // Resized before the page is opened, so the page is laid out for this size from the
            // start.
            window->resize(size);
            WorkorderDetailPage* page = openDetail(QStringLiteral("WO-L1"));
            ASSERT_TRUE(page->showsStatusDropdown());
            // Lets pending layout work finish; sizes read earlier could be those from before the
            // layout.
            testsupport::spinEventLoop(std::chrono::milliseconds(50));
            int fields = 0;
            for (QWidget* f : page->findChildren<QWidget*>(QStringLiteral("field"))) {
                // Hidden fields and those marked stale are not part of what the user sees and
                // would upset both the geometry checks and the count.
                if (!f->isVisibleTo(page) || f->property("stale").toBool()) {
                    continue;
                }
                ++fields;
                const std::string name = f->property("fieldLabel").toString().toStdString() + ", " + where;
                // The right edge is converted to page coordinates, because a field's own x is
                // relative to its group.
                EXPECT_LE(f->mapTo(page, QPoint(f->width(), 0)).x(), page->width()) << name;
                EXPECT_EQ(f->y(), 0) << "at the top of its group: " << name;
                for (QLabel* label : f->findChildren<QLabel*>()) {
                    // The two kinds of label need different measures. The height of a wrapping
                    // label depends on its width, so it is asked for the height at the width it
                    // really got, and its width must hold the widest part that cannot be broken. A
                    // label that does not wrap must simply get its full size hint.
                    if (label->wordWrap()) {
                        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
                        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << name;
                    } else {
                        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
                        EXPECT_GE(label->height(), label->sizeHint().height()) << name;
                    }
                }
            }
            // Guards the loop above, which would pass without checking anything if no field were
            // found.
            EXPECT_EQ(fields, 5) << where;
            EXPECT_EQ(testsupport::undrawableCharacters(page), QString()) << where;
            EXPECT_GE(page->statusDropdown()->width(), page->statusDropdown()->sizeHint().width()) << where;
            // Deletes the page before the next size, so its widgets do not react to the coming
            // resize.
            closeTop();
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// The work order with every kind of reference, event and attachment, opened in a large
// window that then shrinks step by step to the smallest one, in Russian and traditional
// Chinese: nothing makes the page wider than the window. The header's field grid once
// took two columns for widths where their fields did not fit side by side, and the
// page scrolled sideways.
TEST_F(WorkorderPagesTest, AFullyReferencedWorkOrderFollowsTheWindowDownToTheSmallest)
{
    const QString id = sim.seedWorkorderDetail(QStringLiteral("WO-D001"));
    // The loop variable hides the fixture's own view in here. It has to be a reference, or the
    // changes would go to a copy and never reach the store.
    for (Json& view : storedWorkorders()) {
        if (view["workorder"]["id"] == id.toStdString()) {
            // The longest status, and a closing time: the widest header.
            view["workorder"]["status"] = "WAIT_ACCEPTANCE";
            view["workorder"]["closedTime"] = 1'760'100'000'000;
        }
    }
    signInAs(QStringLiteral("operator@example.com"));
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        window->resize(1140, 868);
        WorkorderDetailPage* page = openDetail(id);
        // Time for the many references, events and attachments to be built and laid out at the
        // large size.
        testsupport::spinEventLoop(std::chrono::milliseconds(200));
        auto* grid = page->findChild<WorkorderFieldGrid*>();
        ASSERT_NE(grid, nullptr);
        // Starts from three columns, so that shrinking really takes the grid through its changes.
        EXPECT_EQ(grid->columns(), 3);
        // From 800 down to exactly 500 in 101 steps. Steps of three pixels land close to the
        // widths at which the number of columns changes, where a layout is most likely not to fit.
        for (int width = 800; width >= 500; width -= 3) {
            const std::string where = std::to_string(width) + " wide in " + languageLocaleTag(language).toStdString();
            window->resize(width, 400);
            // One pass may not be enough: handling the resize can post new layout requests, and a
            // changed number of columns can post more.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
            }
            for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
                if (scroll->isVisibleTo(page)) {
                    // A maximum of 0 means there is nothing to scroll sideways, so the content is
                    // no wider than its viewport.
                    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << where;
                }
            }
            EXPECT_LE(grid->mapTo(page, QPoint(grid->width(), 0)).x(), page->width()) << where;
            // Checks the chosen number of columns against the room they need, which catches a
            // wrong choice even when the page happens not to scroll.
            EXPECT_LE(grid->minimumWidthFor(grid->columns()), grid->width()) << where;
        }
        closeTop();
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// Each work-order page that closes while the platform has not answered its calls ends
// them: the replies are aborted, the coroutines resumed and freed. (The current user is
// read through the login service, whose read is shared and runs on: it is answered.)
TEST_F(WorkorderPagesTest, APageThatClosesEndsThePlatformCallsItWaitsFor)
{
    signInAs(QStringLiteral("operator@example.com"));
    // Pairs a page with the one call it is caught waiting for. The page is made by a function, so
    // it comes into being only after its path has been delayed.
    struct Page {
        const char* name;
        QString path; // the page's own call, held by the platform
        std::function<QWidget*()> open;
    };
    const QList<Page> pages = {
        {"list", kFind, [&] { return new WorkorderListPage(env); }},
        {"detail", kDetail,
            [&] {
                Workorder w;
                w.id = QStringLiteral("WO-0001");
                return new WorkorderDetailPage(env, w);
            }},
        {"editor", QStringLiteral("/r/QorWorkorder__createWorkorder"),
            [&] {
                auto* editor = new SaveWorkorderPage(login->client(), std::nullopt, std::nullopt, {});
                // Title, description and type are filled in so that the submit button really sends
                // the create request.
                editor->titleBox()->setText(QStringLiteral("Tilt on P-3"));
                editor->descriptionBox()->setPlainText(QStringLiteral("Readings jump by 4 mm"));
                editor->setWorkorderType(QStringLiteral("DEVICE_MAINTENANCE"));
                return editor;
            }},
    };
    // The login's own replies must have ended first, or they would be counted as left over by the
    // first page.
    ASSERT_TRUE(testsupport::repliesEnd(&login->client()));
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // The delay is far longer than the test, so a reply can end here only by being aborted,
        // not by being answered.
        sim.delayNext({}, page.path, 3'600'000, -1);
        sim.clearRequests();
        QWidget* open = page.open();
        router->pushPage(open);
        // The list and the detail send their call when they open; the editor sends its call on
        // submit.
        if (auto* editor = qobject_cast<SaveWorkorderPage*>(open)) {
            editor->submitButton()->click();
        }
        // Closing too early would prove nothing, so the test waits until the platform has received
        // the call.
        ASSERT_TRUE(waitUntil([&] { return !sim.requestsTo(QStringLiteral("POST"), page.path).empty(); }));
        router->popPage();
        // Popping leaves the deletion to the event loop. It is carried out here, since the page's
        // end is what has to abort the call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(testsupport::repliesEnd(&login->client()))
            << testsupport::repliesOf(&login->client()) << " replies left";
        // Resets the simulated server before the next page sets up its own delay.
        sim.http().clearFailures();
    }
}
