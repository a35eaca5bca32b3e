// The alarm center page and its cards over the simulated platform: pages of twenty
// loaded as the list asks, the filters and the debounced search, answers of cancelled
// requests dropped, both failure states, and the card's actions (an acknowledgement
// that succeeds or fails reloads the list; "Create Work Order" opens the editor).
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "kit/kit_paged_list.h"
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "support/test_page_context.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_center_page.h"
#include "ui/alarms/alarm_configure_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

// Runs the alarm center page and single alarm cards against a simulated server and checks both the
// widgets and the requests that were sent. The fixture signs in, seeds 45 alarms and clears the
// request log, so a test counts just the requests of its own page. open() builds the page and
// waits for its first load; after that a test acts on the page, lets settle() wait for the model,
// and compares the cards with the bodies that queries() parses back. Pages opened from the center
// page land in the log of the test context and are deleted in TearDown.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");
// The 45 seeded alarms belong to this asset, while the page is opened for the project kHarbour, so
// the expected cards come from an asset other than the project's own.
const QString kPierPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");
// Used both to delay or fail the next query and to read queries back; it has to equal the path the
// client posts to, or the delays miss and queries() stays empty.
const QString kQueryPath = QStringLiteral("/api/alarmsQuery/find");

class AlarmCenterPageTest : public SimClientTest {
protected:
    // The order counts: the project is read with the signed-in client, and the log is cleared last
    // so that neither the sign-in nor this read shows up in a test's counts.
    void SetUp() override
    {
        SimClientTest::SetUp();
        // The localizer is one shared instance whose language outlives a test. The tests compare
        // English texts, and the layout test switches languages, so it is set again each time.
        AppLocalizer::instance().setLanguage(Language::en_US);
        sim.seedAlarms(QStringLiteral("ASSET"), kPierPoint, 45, 1'760'000'000'000);
        signIn();
        project = testsupport::runTask(ProjectInfo::queryById(*client, AssetId(kHarbour)));
        sim.clearRequests();
    }

    void TearDown() override
    {
        // The page is a child of the window and goes with it. A test that has deleted the window
        // itself must set the pointer to null, which makes this a no-op.
        delete window;
        for (QWidget* p : pages.log->livePages()) {
            // A pushed contact page reads its contacts at once: that read ends first.
            if (auto* contacts = qobject_cast<AlarmConfigurePage*>(p)) {
                EXPECT_TRUE(testsupport::waitUntil([contacts] { return !contacts->loading(); }));
            }
            delete p;
        }
        SimClientTest::TearDown();
    }

    // Returns after the first load has ended, whether it succeeded or failed. The members are
    // overwritten, so a test that opens a second page has to delete the first window before, as
    // the layout test does.
    AlarmCenterPage* open(QSize size = QSize(800, 700))
    {
        pages.context->client = client.get();
        pages.context->pages = &routes;
        // Registers a blank widget as the editor page and keeps a copy of the alarm handed to the
        // route, so a test can tell which alarm arrived without building the real editor.
        routes.set(pageroutes::alarmWorkorder, [this](const AlarmInfo& alarm) {
            editorAlarms.push_back(alarm);
            return new QWidget();
        });
        window = new QWidget();
        window->resize(size);
        page = new AlarmCenterPage(pages.context, project, window);
        // No layout joins the page to the window, so resizing the window would not reach it and
        // the page gets its size directly.
        page->resize(size);
        window->show();
        settle();
        return page;
    }

    // Looks at the loading flag alone. A search still inside its debounce time has not started
    // loading, so after typing a test must first wait for the request itself; settle() would
    // return at once.
    void settle()
    {
        EXPECT_TRUE(waitUntil([this] { return !page->model().loading(); }));
    }

    // Oldest first, so back() is the latest request. The tests compare size() before and after an
    // action to show that it sent one request or none.
    std::vector<Json> queries() const
    {
        std::vector<Json> out;
        for (const auto& r : sim.requestsTo(QStringLiteral("POST"), kQueryPath)) {
            out.push_back(parseJson(r.body));
        }
        return out;
    }

    // In the order of the cards. The seeded types carry a number, as in "Seeded alarm 12", so a
    // type is enough to tell one seeded alarm from another.
    QStringList cardTypes() const
    {
        QStringList types;
        for (AlarmCard* card : page->cards()) {
            types << card->alarm().type;
        }
        return types;
    }

    ProjectInfo project;
    QWidget* window = nullptr;
    // Owned by the window; it dangles once the window is deleted, unless the test resets it.
    AlarmCenterPage* page = nullptr;
    // The work-order editor comes by its route from the test's registry.
    PageRegistry routes;
    // Declared after routes and therefore destroyed before it, because the context keeps a pointer
    // to routes.
    testsupport::TestPageContext pages;
    std::vector<AlarmInfo> editorAlarms;
};

} // namespace

// Follows one page object through the filters, since a filter change must replace the cards and
// start again at page 0, while loadMore() must append.
TEST_F(AlarmCenterPageTest, pagesOfTwentyUntilTheLastThroughTheFilters)
{
    open();
    auto sent = queries();
    // Asserted rather than expected, because the next line indexes the first request.
    ASSERT_EQ(sent.size(), 1u) << "the first page loads at once";
    // Without any choice the page asks for alarms that are both active and unacknowledged.
    EXPECT_EQ(sent[0]["pageLink"]["statusList"], Json::parse(R"(["ACTIVE","UNACK"])"));
    for (AlarmCard* card : page->cards()) {
        EXPECT_EQ(card->alarm().status, AlarmStatus::ACTIVE_UNACK);
    }

    // An empty choice means no restriction. For the status it is sent as "ANY", whereas for the
    // severity, at the end of this test, the key is left out altogether.
    page->chooseStatus(QString());
    settle();
    EXPECT_EQ(queries().back()["pageLink"]["statusList"], Json::parse(R"(["ANY"])"));
    EXPECT_EQ(page->cards().size(), 20);
    // One page at a time, each settled before the next is asked for. With exactly 45 alarms the
    // loop runs twice: page 1 adds 20 cards and page 2 the last 5.
    while (page->model().hasNext()) {
        page->loadMore();
        settle();
    }
    const int total = page->cards().size();
    // A lower bound, so the test does not depend on whether the simulator holds alarms besides the
    // 45 seeded here.
    EXPECT_GE(total, 45);
    EXPECT_EQ(page->cards().size(), int(page->model().alarms().size()));
    EXPECT_EQ(page->model().footer(), AlarmCenterModel::Footer::end);
    const auto all = queries();
    // Pages count from zero, so the last one is (total - 1) / 20: 45 alarms give 44 / 20 = 2. The
    // minus one matters for full pages, where 40 alarms end at page 1, not 2.
    EXPECT_EQ(all.back()["pageLink"]["page"], (total - 1) / 20);
    page->loadMore();
    EXPECT_EQ(queries().size(), all.size()) << "no request after the last page";

    page->chooseStatus(QString()); // the current choice again
    EXPECT_EQ(queries().size(), all.size());

    // The model stands on its last page here, so the new filter shows that the page number goes
    // back to 0 and the old cards are dropped.
    page->chooseSeverity(QStringLiteral("CRITICAL"));
    settle();
    EXPECT_EQ(queries().back()["pageLink"]["severityList"], Json::parse(R"(["CRITICAL"])"));
    EXPECT_EQ(queries().back()["pageLink"]["page"], 0);
    ASSERT_FALSE(page->cards().isEmpty());
    for (AlarmCard* card : page->cards()) {
        EXPECT_EQ(card->alarm().severity, AlarmSeverity::CRITICAL);
    }
    page->chooseSeverity(QString());
    settle();
    EXPECT_FALSE(queries().back()["pageLink"].contains("severityList"));
}

// The requests in order are: the default filter, page 0 of all statuses, page 1 delayed, and page
// 0 for MAJOR. The third must leave no trace in the list, although its answer comes after that of
// the fourth.
TEST_F(AlarmCenterPageTest, aFilterChangeDropsThePageStillOnItsWay)
{
    open();
    page->chooseStatus(QString());
    settle();
    // The delay applies to the next query only, so the filter's own request overtakes it.
    sim.delayNext(QStringLiteral("POST"), kQueryPath, 400);
    page->loadMore(); // page 1, slow
    // Makes sure that a request really is on its way when the filter changes; otherwise the test
    // would prove nothing.
    ASSERT_TRUE(page->model().loading());
    page->chooseSeverity(QStringLiteral("MAJOR"));
    settle();
    // 600 ms outlasts the 400 ms delay. Without this wait the checks would run before the stale
    // answer could do any harm.
    testsupport::spinEventLoop(std::chrono::milliseconds(600)); // the slow answer arrives meanwhile
    const auto sent = queries();
    EXPECT_EQ(sent[sent.size() - 2]["pageLink"]["page"], 1);
    EXPECT_EQ(sent.back()["pageLink"]["page"], 0);
    ASSERT_FALSE(page->cards().isEmpty());
    // The cards are compared with the model as well, so a stale page appended to just one of them
    // is noticed.
    EXPECT_EQ(page->cards().size(), int(page->model().alarms().size()));
    for (AlarmCard* card : page->cards()) {
        EXPECT_EQ(card->alarm().severity, AlarmSeverity::MAJOR) << "nothing of the stale page is appended";
    }
}

// The search is applied once the text has been still for the debounce time, and a request is sent
// only if the trimmed text differs from the one applied last.
TEST_F(AlarmCenterPageTest, theSearchIsDebouncedAndTrimmed)
{
    open();
    const std::size_t before = queries().size();
    page->searchField()->setText(QStringLiteral("abc"));
    page->searchField()->setText(QString());
    // The extra 200 ms let the debounce timer run out and a request, if there were one, reach the
    // simulator before the count is compared.
    testsupport::spinEventLoop(std::chrono::milliseconds(AlarmCenterPage::kSearchDebounceMs + 200));
    page->searchField()->setText(QStringLiteral("   "));
    testsupport::spinEventLoop(std::chrono::milliseconds(AlarmCenterPage::kSearchDebounceMs + 200));
    EXPECT_EQ(queries().size(), before) << "blanks, or a text typed and deleted, send nothing";

    // Lifts the default status filter, so the alarm searched for is found whatever its status.
    // This sends one request, which makes the count before + 1.
    page->chooseStatus(QString());
    settle();
    // Two texts in quick succession must give a single request, carrying the second text; the
    // count therefore ends at before + 2, not before + 3.
    page->searchField()->setText(QStringLiteral("Seeded alarm 1"));
    page->searchField()->setText(QStringLiteral("Seeded alarm 12"));
    // Waits for the request first, because the model is idle while the debounce runs and settle()
    // alone would pass too early.
    ASSERT_TRUE(waitUntil([&] { return queries().size() == before + 2; }));
    settle();
    EXPECT_EQ(queries().back()["pageLink"]["textSearch"], "Seeded alarm 12");
    EXPECT_EQ(cardTypes(), QStringList {QStringLiteral("Seeded alarm 12")});

    page->searchField()->setText(QStringLiteral("Seeded alarm 12 "));
    testsupport::spinEventLoop(std::chrono::milliseconds(AlarmCenterPage::kSearchDebounceMs + 200));
    EXPECT_EQ(queries().size(), before + 2) << "the trimmed text did not change";
}

// Clicks the same alarm's button twice, refused the first time and accepted the second, and
// expects exactly one reload of the list after each.
TEST_F(AlarmCenterPageTest, acknowledgingReloadsAfterSuccessAndAfterFailureWhichItSays)
{
    open();
    ASSERT_FALSE(page->cards().isEmpty());
    // Used only up to the first reload; afterwards the card is fetched from the page again rather
    // than through this pointer.
    AlarmCard* first = page->cards().first();
    ASSERT_NE(first->acknowledgeButton(), nullptr);
    // A copy, because the id and type are still needed after the list has been reloaded and when
    // the alarm is looked up under another filter.
    const AlarmInfo alarm = first->alarm();
    const QString ackPath = QStringLiteral("/api/alarm/") + alarm.id->id() + QStringLiteral("/ack");
    const std::size_t before = queries().size();
    // Empties the toasts shown so far, so that those read below come from the acknowledgements.
    testsupport::takeToasts(window);

    // The path holds this alarm's id and the failure serves one request, so the second click goes
    // through.
    sim.failNext(QStringLiteral("POST"), ackPath, SimResponse::platformError(500, QStringLiteral("down"), 2));
    first->acknowledgeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return queries().size() == before + 1; })) << "a failure reloads too";
    settle();
    EXPECT_TRUE(cardTypes().contains(alarm.type)) << "and shows the alarm unchanged";
    QStringList seen;
    // The toasts seen while waiting are collected in seen and printed if the expected one never
    // comes.
    EXPECT_TRUE(testsupport::waitForToast(window, QStringLiteral("Failed to acknowledge alarm: down"), &seen))
        << seen.join(QLatin1Char('|')).toStdString();

    page->cards().first()->acknowledgeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return queries().size() == before + 2; }));
    settle();
    EXPECT_FALSE(cardTypes().contains(alarm.type)) << "acknowledged, it leaves the default filter";
    EXPECT_TRUE(testsupport::takeToasts(window).filter(QStringLiteral("Failed")).isEmpty());
    // One post per click, the refused and the accepted one; the page does not repeat a failed
    // acknowledgement by itself.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("POST"), ackPath).size(), 2u);

    // Without the status filter the acknowledged alarm shows its new status, and only
    // "Create Work Order"; that opens the editor with the alarm.
    page->chooseStatus(QString());
    settle();
    for (AlarmCard* card : page->cards()) {
        if (card->alarm().id == alarm.id) {
            EXPECT_EQ(card->alarm().status, AlarmStatus::ACTIVE_ACK);
            EXPECT_EQ(card->acknowledgeButton(), nullptr);
            // If no card matched the id, this click would never happen and the editorAlarms check
            // after the loop would fail, so the loop cannot pass unnoticed without a match.
            card->workorderButton()->click();
        }
    }
    ASSERT_EQ(editorAlarms.size(), 1u);
    EXPECT_EQ(editorAlarms[0].id, alarm.id);
    EXPECT_EQ(pages.log->pushed.size(), 1);
}

TEST_F(AlarmCenterPageTest, failedPagesOfferARetryAndKeepWhatWasLoaded)
{
    // Set before open(), so it hits the very first page and leaves the list with nothing to show.
    sim.failNext(QStringLiteral("POST"), kQueryPath, SimResponse::platformError(500, QStringLiteral("down"), 2));
    open();
    EXPECT_EQ(page->stateText(), QStringLiteral("Failed to load alarms. Pull down or tap to retry."));
    EXPECT_TRUE(page->cards().isEmpty());
    // This retry button belongs to the empty list. The one for a failed further page has another
    // object name, loadMoreRetry.
    window->findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    settle();
    EXPECT_FALSE(page->cards().isEmpty());

    page->chooseStatus(QString());
    settle();
    sim.failNext(QStringLiteral("POST"), kQueryPath, SimResponse::platformError(500, QStringLiteral("down"), 2));
    page->loadMore();
    settle();
    EXPECT_EQ(page->cards().size(), 20) << "loaded pages stay";
    EXPECT_EQ(page->stateText(), QStringLiteral("Failed to load more. Tap to retry."));
    window->findChild<QPushButton*>(QStringLiteral("loadMoreRetry"))->click();
    settle();
    // The retry appends the page that failed: 20 cards kept and 20 new ones. Had the page number
    // moved on with the failure, page 1 would have been skipped and the request below would say 2.
    EXPECT_EQ(page->cards().size(), 40);
    EXPECT_EQ(queries().back()["pageLink"]["page"], 1);

    // The contact list opens from here.
    page->contactsButton()->click();
    ASSERT_EQ(pages.log->pushed.size(), 1);
    // Checked by type, since the log holds plain widgets. TearDown waits for this page's read
    // before deleting it.
    EXPECT_NE(qobject_cast<AlarmConfigurePage*>(pages.log->pushed[0].data()), nullptr);
}

TEST_F(AlarmCenterPageTest, anEmptyListSaysSo)
{
    open();
    page->chooseSeverity(QStringLiteral("CRITICAL"));
    page->searchField()->setText(QStringLiteral("no such alarm"));
    // Two conditions, because the severity's own request may finish before the debounce applies
    // the search. Idle alone would then be true too early, with the search not yet sent.
    ASSERT_TRUE(waitUntil([this] { return !page->model().loading() && !page->model().appliedSearch().isEmpty(); }));
    EXPECT_EQ(page->model().listState(), AlarmCenterModel::ListState::empty);
    EXPECT_EQ(page->stateText(), QStringLiteral("No related alarms"));
}

// ---------------------------------------------------------------------------------------
// The card alone

namespace {

// Builds an alarm through the same fromJson that reads JSON elsewhere, so leaving a field out of
// the text tests how the card treats a missing value.
AlarmInfo cardAlarm(const char* json)
{
    return AlarmInfo::fromJson(parseJson(QByteArray(json)));
}

QString labelText(QWidget* card, const char* name)
{
    auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// Needs no server: the first card is given no actions and hardly any data, the second has both.
TEST(AlarmCardWidget, linesTimesAndButtons)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    // The fields disagree on purpose. ackTs is set while acknowledged is false, and the time line
    // must still say "Unacknowledged"; the status line must follow status, although cleared is
    // false.
    const AlarmInfo bare = cardAlarm(
        R"({"type":"Tilt","acknowledged":false,"cleared":false,"originator":{"entityType":"DEVICE","id":"d2000000-0000-4000-8000-000000000001"},"severity":"MINOR","status":"CLEARED_UNACK",
        "startTs":0,"ackTs":86400000,"details":{"data":null}})");
    AlarmCard plain(bare);
    EXPECT_EQ(labelText(&plain, "alarmDevice"), QStringLiteral("Device: Unknown"));
    // Null data removes the line altogether instead of showing an empty one.
    EXPECT_EQ(labelText(&plain, "alarmData"), QStringLiteral("<none>"));
    EXPECT_EQ(labelText(&plain, "alarmTime"), QStringLiteral("Alarm Time: Unknown"));
    EXPECT_EQ(labelText(&plain, "alarmStatus"), QStringLiteral("Cleared - Unacknowledged"));
    EXPECT_EQ(plain.acknowledgeButton(), nullptr);
    EXPECT_EQ(plain.workorderButton(), nullptr) << "no actions asked for";
    EXPECT_FALSE(plain.expanded());
    QStringList times;
    // The time lines exist in a collapsed card too, so they can be read without expanding it.
    for (QLabel* l : plain.findChild<QWidget*>(QStringLiteral("alarmTimes"))->findChildren<QLabel*>()) {
        times << l->text();
    }
    // A start time of 0 counts as not set and shows a dash, not a date in 1970.
    EXPECT_EQ(times,
        QStringList({QStringLiteral("Start Time: -"), QStringLiteral("End Time: -"),
            QStringLiteral("Acknowledged Time: Unacknowledged"), QStringLiteral("Cleared Time: Not Cleared")}));

    AlarmCardActions actions;
    actions.client = reinterpret_cast<ThingsboardClient*>(1); // never called here
    const AlarmInfo active = cardAlarm(
        R"({"type":"Tilt","acknowledged":false,"cleared":false,"originator":{"entityType":"DEVICE","id":"d2000000-0000-4000-8000-000000000001"},"severity":"CRITICAL","status":"ACTIVE_UNACK",
        "originatorName":"Pier 1","details":{"data":12.5},"createdTime":1760000000000})");
    AlarmCard withActions(active, actions);
    EXPECT_EQ(labelText(&withActions, "alarmDevice"), QStringLiteral("Device: Pier 1"));
    EXPECT_EQ(labelText(&withActions, "alarmData"), QStringLiteral("12.5"));
    // The expected text is formatted in local time here as well, so the check holds in any time
    // zone.
    EXPECT_EQ(labelText(&withActions, "alarmTime"),
        QStringLiteral("Alarm Time: ") + QDateTime::fromMSecsSinceEpoch(1760000000000).toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_NE(withActions.acknowledgeButton(), nullptr);
    EXPECT_NE(withActions.workorderButton(), nullptr);
}

TEST_F(AlarmCenterPageTest, theDemoAlarmWhoseAcknowledgementFailsStaysListed)
{
    // This base time is later than the one used in SetUp, which puts the demo alarms in front of
    // the 45 others. They must be seeded before open() loads the first page.
    sim.seedAlarmDemo(1'770'000'000'000);
    open();
    ASSERT_FALSE(page->cards().isEmpty());
    AlarmCard* refused = page->cards().first();
    ASSERT_EQ(refused->alarm().type, QStringLiteral("Acknowledgement refused")) << "the newest alarm";
    const std::size_t before = queries().size();
    // No failure is injected here: the simulator itself refuses to acknowledge this alarm. The
    // list reloads once and the alarm keeps its place and status.
    refused->acknowledgeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return queries().size() == before + 1; }));
    settle();
    ASSERT_FALSE(page->cards().isEmpty());
    EXPECT_EQ(page->cards().first()->alarm().type, QStringLiteral("Acknowledgement refused"));
    EXPECT_EQ(page->cards().first()->alarm().status, AlarmStatus::ACTIVE_UNACK);
}

// A pull ends with whichever comes first, the answer to the first page or the time limit; both
// endings are tested.
TEST_F(AlarmCenterPageTest, aPullWaitsForTheFirstPageOrItsTimeLimit)
{
    open();
    page->list()->refresh(); // as if pulled
    ASSERT_TRUE(page->pulling());
    settle();
    EXPECT_FALSE(page->pulling()) << "the first page ends the pull";

    // The limit of 200 ms lies far below the 3000 ms delay, so a pull that ends within 2500 ms can
    // only have been ended by the limit.
    page->setRefreshLimit(200);
    sim.delayNext(QStringLiteral("POST"), kQueryPath, 3000);
    const auto started = std::chrono::steady_clock::now();
    page->list()->refresh();
    ASSERT_TRUE(page->pulling());
    ASSERT_TRUE(waitUntil([this] { return !page->pulling(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500))
        << "released before the server answered";
    // The limit releases the pull but does not cancel the request; the late answer still fills the
    // list.
    EXPECT_TRUE(page->model().loading());
    settle();
    EXPECT_FALSE(page->cards().isEmpty());
}

// In the page of the smallest window (640x320 less the navigation rail and the title
// bar) and in Russian and traditional Chinese, nothing of the filter row or of a card is
// cut: the filter buttons keep their texts (the contacts button moves below the
// drop-downs), the cards are no wider than the list, a label is as wide as its text or
// wraps, and the severity badge keeps its height beside a wrapped title. In a large
// page the filter row is one line.
TEST_F(AlarmCenterPageTest, nothingIsCutInTheSmallestPage)
{
    sim.seedAlarmDemo(1'770'000'000'000); // the newest card: "Acknowledgement refused"
    // Converts the widget's corner to page coordinates first, because its own position is relative
    // to its parent. The widget must be a descendant of the page.
    const auto insidePage
        = [this](QWidget* w) { return page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())); };
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        for (const QSize size : {QSize(500, 288), QSize(1140, 868)}) {
            const std::string where
                = std::to_string(size.width()) + " wide in " + languageLocaleTag(language).toStdString();
            open(size);
            // Gives the layouts time to finish, since the geometry read below is stale until then.
            testsupport::spinEventLoop(std::chrono::milliseconds(50));
            for (QPushButton* b : {page->severityButton(), page->statusButton(), page->contactsButton()}) {
                // sizeHint() is the width the button needs for its text in the current language;
                // anything less would cut it.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << ", " << where;
                EXPECT_TRUE(insidePage(b)) << b->text().toStdString() << ", " << where;
            }
            // True when the contacts button begins above the lower edge of the severity button. It
            // is required only of the large page; the small one may use either arrangement.
            const bool oneLine = page->contactsButton()->geometry().top() < page->severityButton()->geometry().bottom();
            if (size.width() > 1000) {
                EXPECT_TRUE(oneLine) << where;
            }

            auto* scroll = page->list()->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling, " << where;
            ASSERT_GE(page->cards().size(), 2);
            // Expanded cards show all their lines, which is the harder case for the width.
            for (AlarmCard* card : page->cards().mid(0, 4)) {
                card->setExpanded(true);
            }
            testsupport::spinEventLoop(std::chrono::milliseconds(50));
            for (AlarmCard* card : page->cards().mid(0, 4)) {
                EXPECT_LE(card->width(), scroll->viewport()->width()) << where;
                for (QLabel* label : card->findChildren<QLabel*>()) {
                    // Asks whether the label would show if its card did, so labels of cards
                    // scrolled out of view are measured too and hidden ones are left out.
                    if (!label->isVisibleTo(card)) {
                        continue;
                    }
                    const std::string text = label->text().toStdString() + ", " + where;
                    if (label->wordWrap()) {
                        // A wrapped label may be narrower than its text but then needs the height
                        // of all its lines at that width; a label without wrapping needs its full
                        // width.
                        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << text;
                    } else {
                        EXPECT_GE(label->width(), label->sizeHint().width()) << text;
                    }
                }
                for (QPushButton* b : card->findChildren<QPushButton*>()) {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << ", " << where;
                }
                if (size.width() > 1000) {
                    auto* status = card->findChild<QLabel*>(QStringLiteral("alarmStatus"));
                    ASSERT_NE(status, nullptr);
                    // Less than two line spacings high means the text did not wrap.
                    EXPECT_LT(status->height(), 2 * status->fontMetrics().lineSpacing())
                        << "one line where there is room, " << where;
                }
                auto* badge = card->findChild<QLabel*>(QStringLiteral("severityBadge"));
                ASSERT_NE(badge, nullptr);
                // Two pixels of tolerance; a badge stretched to the height of a wrapped title
                // would exceed this by far.
                EXPECT_LE(badge->height(), badge->sizeHint().height() + 2) << "the badge is not stretched, " << where;
            }
            EXPECT_EQ(testsupport::undrawableCharacters(page), QString()) << "every text and mark drawn, " << where;
            // Four pages are opened in turn. Each is deleted before open() overwrites the
            // pointers, and the null keeps TearDown from deleting the last one again.
            delete window;
            window = nullptr;
            page = nullptr;
        }
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}
