// The alarm contact page over the simulated platform: every change writes the whole
// list at once with its toast, a refusal keeps the list, the search is local, nothing
// is written after a failed read, and one change runs at a time.
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "support/test_page_context.h"
#include "ui/alarms/alarm_configure_page.h"
#include "ui/alarms/alarm_contact_editor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QPointer>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::waitForToast;
using testsupport::waitUntil;

namespace {

// Runs the alarm contact page and its editor sheet against a simulated server that stores the
// contacts as one attribute of the project's asset. open() returns when the read has ended;
// enterNew() fills a sheet and confirms it, and writes() parses the posted bodies in order.
// Confirming only starts a write, so the tests wait for a toast, a number of writes or an idle
// book before they compare. The simulator begins with one contact, Harbour office, and its
// presence in later writes shows that nothing stored was lost.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");

class AlarmConfigurePageTest : public SimClientTest {
protected:
    // The language is set because the tests compare English texts, and the log is cleared last so
    // that it starts with the page's own requests.
    void SetUp() override
    {
        SimClientTest::SetUp();
        AppLocalizer::instance().setLanguage(Language::en_US);
        signIn();
        project = testsupport::runTask(ProjectInfo::queryById(*client, AssetId(kHarbour)));
        sim.clearRequests();
    }

    void TearDown() override
    {
        // A write still on its way ends first: the test may stop as soon as the platform
        // has it.
        if (window && page) {
            // Tests that delete the window set it to null but leave page as it was. The window is
            // therefore asked first, and page is read only while it is alive.
            EXPECT_TRUE(waitUntil([this] { return !page->book().busy(); }));
        }
        delete window;
        SimClientTest::TearDown();
    }

    // A failed read ends the loading as well, so this returns in that case too. Before a second
    // call the first window has to be deleted, since both pointers are overwritten.
    AlarmConfigurePage* open()
    {
        pages.context->client = client.get();
        window = new QWidget();
        window->resize(800, 700);
        page = new AlarmConfigurePage(pages.context, project, window);
        page->resize(800, 700);
        window->show();
        EXPECT_TRUE(waitUntil([this] { return !page->loading(); }));
        return page;
    }

    // Used both to delay or refuse the next write and to find the writes in the log, so the two
    // cannot drift apart.
    QString writePath() const
    {
        return QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/attributes/SERVER_SCOPE");
    }

    // Refused writes are in the list as well as accepted ones, since both were posted.
    std::vector<Json> writes() const
    {
        std::vector<Json> out;
        for (const auto& r : sim.requestsTo(QStringLiteral("POST"), writePath())) {
            out.push_back(parseJson(r.body));
        }
        return out;
    }

    // In the order written. A body without the contact list throws and fails the test, while a
    // contact without a name shows up as "?".
    QStringList writtenNames(const Json& body) const
    {
        QStringList names;
        for (const Json& c : body.at("externalAlarmContacts")) {
            names << QString::fromStdString(c.value("name", std::string("?")));
        }
        return names;
    }

    // Waits until a sheet is visible, because a closed one may still be a child of the window.
    // Returns null if none appears in time, so callers assert on the result.
    AlarmContactEditor* editor() const
    {
        AlarmContactEditor* found = nullptr;
        waitUntil([&] {
            for (AlarmContactEditor* e : window->findChildren<AlarmContactEditor*>()) {
                if (e->isVisible()) {
                    found = e;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // Adds a contact by way of the sheet and returns without waiting for the write. The e-mail
    // address and one severity are enough for a valid entry; the phone may stay empty.
    void enterNew(const QString& name, const QString& email)
    {
        page->addContact();
        AlarmContactEditor* sheet = editor();
        ASSERT_NE(sheet, nullptr);
        sheet->nameField()->setText(name);
        sheet->emailField()->setText(email);
        sheet->setSeverities({AlarmSeverity::CRITICAL});
        sheet->confirm();
    }

    ProjectInfo project;
    testsupport::TestPageContext pages;
    QWidget* window = nullptr;
    AlarmConfigurePage* page = nullptr;
};

} // namespace

// One list goes through an add, an edit under a search, a refused delete and an accepted one, with
// the whole posted list checked after each accepted change.
TEST_F(AlarmConfigurePageTest, eachChangeWritesTheWholeList)
{
    open();
    EXPECT_EQ(page->shownLines(), QStringList {QStringLiteral("Alarm contact: Harbour office")});

    enterNew(QStringLiteral("night desk"), QStringLiteral("night@example.com"));
    // The toast comes after the platform has answered, so the write is in the log by then.
    ASSERT_TRUE(waitForToast(window, QStringLiteral("Saved successfully")));
    ASSERT_EQ(writes().size(), 1u);
    // A new contact goes to the front, which makes it index 0 and moves Harbour office to index 1.
    EXPECT_EQ(writtenNames(writes()[0]), QStringList({QStringLiteral("night desk"), QStringLiteral("Harbour office")}));
    EXPECT_TRUE(QString::fromStdString(writes()[0]["externalAlarmContacts"][0]["id"].get<std::string>())
                    .startsWith(QStringLiteral("id-")));

    // The search hides contacts; an edit still writes the full list.
    page->searchField()->setText(QStringLiteral("HARBOUR"));
    // Upper case finds the mixed-case name, so the search ignores case.
    EXPECT_EQ(page->shownLines(), QStringList {QStringLiteral("Alarm contact: Harbour office")});
    page->searchField()->setText(QStringLiteral("NIGHT@"));
    EXPECT_EQ(page->shownLines(), QStringList {QStringLiteral("Alarm contact: night desk")}) << "by e-mail";
    // The index counts in the full list, not in the lines shown: the search leaves only "night
    // desk" visible, yet 1 is Harbour office.
    page->editContact(1);
    AlarmContactEditor* sheet = editor();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(QStringLiteral("Harbour desk"));
    sheet->confirm();
    // The write is logged when it arrives, before its answer has been handled. Waiting for the
    // idle book as well makes sure the next change starts from the confirmed list.
    ASSERT_TRUE(waitUntil([this] { return writes().size() == 2 && !page->book().busy(); }));
    EXPECT_EQ(writtenNames(writes()[1]), QStringList({QStringLiteral("night desk"), QStringLiteral("Harbour desk")}));
    EXPECT_EQ(writes()[1]["externalAlarmContacts"][1]["id"], "c-1") << "the edit keeps the id";

    // A refused delete keeps the contact; an accepted one writes the rest.
    page->searchField()->clear();
    // Serves one write only, so the second attempt at the same delete goes through.
    sim.failNext(QStringLiteral("POST"), writePath(), SimResponse::platformError(400, QStringLiteral("no"), 31));
    page->deleteContact(0);
    KitDialog* question = testsupport::waitForDialog(window);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->message(), QStringLiteral("This action cannot be undone. Delete \"night desk\"?"));
    // Nothing is sent until the question is accepted.
    question->accept();
    ASSERT_TRUE(waitForToast(window, QStringLiteral("failed")));
    EXPECT_EQ(page->shownLines().size(), 2);

    page->deleteContact(0);
    question = testsupport::waitForDialog(window);
    ASSERT_NE(question, nullptr);
    question->accept();
    ASSERT_TRUE(waitForToast(window, QStringLiteral("Deleted successfully")));
    EXPECT_EQ(page->shownLines(), QStringList {QStringLiteral("Alarm contact: Harbour desk")});
    // Taken from the end, because the refused delete was posted too and lies before this one.
    EXPECT_EQ(writtenNames(writes().back()), QStringList {QStringLiteral("Harbour desk")});
}

// All entries go through one sheet, which must stay open with its contents after each refusal.
TEST_F(AlarmConfigurePageTest, anEntryThatCannotBeRightIsRefusedWithItsReasonAndNothingIsWritten)
{
    open();
    page->addContact();
    AlarmContactEditor* sheet = editor();
    ASSERT_NE(sheet, nullptr);
    // Each row breaks one rule and keeps the others. The last row also shows that a phone number
    // without an e-mail address is accepted, as it is the missing severity that is reported.
    const struct {
        const char* phone;
        const char* email;
        std::vector<AlarmSeverity> severities;
        const char* toast;
    } cases[] = {
        {"abcdef", "", {AlarmSeverity::WARNING}, "Enter a valid phone number"},
        {"", "not-an-email", {AlarmSeverity::WARNING}, "Enter a valid email address"},
        {"+86 138-0013-8000", "", {}, "Select at least one alarm severity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // All fields are set again for each row, so nothing from the row before can cause the
        // refusal.
        sheet->nameField()->setText(QStringLiteral("Night desk"));
        sheet->phoneField()->setText(QString::fromUtf8(c.phone));
        sheet->emailField()->setText(QString::fromUtf8(c.email));
        sheet->setSeverities(c.severities);
        sheet->confirm();
        EXPECT_TRUE(waitForToast(window, QString::fromUtf8(c.toast)));
        EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open with what was entered";
        EXPECT_EQ(sheet->phoneField()->text(), QString::fromUtf8(c.phone));
    }
    // Put right, the contact is saved.
    sheet->phoneField()->setText(QStringLiteral("+86 138-0013-8000"));
    // The e-mail field is still empty from the last row, so the contact is saved with a phone
    // number alone.
    sheet->setSeverities({AlarmSeverity::MAJOR});
    sheet->confirm();
    ASSERT_TRUE(waitForToast(window, QStringLiteral("Saved successfully")));
    ASSERT_EQ(writes().size(), 1u) << "only the entry put right";
    EXPECT_EQ(writes()[0]["externalAlarmContacts"][0]["phone"], "+86 138-0013-8000");
}

// After a failed read the page does not know the stored contacts, and a write of the whole list
// would replace them. Add, edit and delete must therefore all do nothing.
TEST_F(AlarmConfigurePageTest, nothingIsWrittenAfterAFailedRead)
{
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    open();
    const QString text = QStringLiteral("Failed to load contacts. Check the network and try again.");
    EXPECT_TRUE(waitForToast(window, text));
    EXPECT_EQ(page->stateText(), text);
    EXPECT_FALSE(page->addButton()->isEnabled());
    // The methods are called directly because the disabled button would not pass a click on; they
    // have to refuse by themselves.
    page->addContact();
    page->editContact(0);
    page->deleteContact(0);
    // Time for a sheet or a question to appear, if one were going to.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(window->findChildren<AlarmContactEditor*>().isEmpty());
    EXPECT_EQ(window->findChild<KitDialog*>(), nullptr);
    EXPECT_TRUE(writes().empty());
}

// The replies carry status 200 but no usable list. Taking one for an empty list would let the next
// add overwrite the stored contacts.
TEST_F(AlarmConfigurePageTest, aReplyThatDoesNotReadIsAFailedReadAndTheStoredContactsStay)
{
    const struct {
        const char* name;
        QByteArray contentType;
        QByteArray body;
    } replies[] = {
        {"a proxy's HTML page", "text/html", "<html><body>Bad gateway</body></html>"},
        {"null", "application/json", "null"},
        {"NaN", "application/json", R"([{"key":"externalAlarmContacts","value":NaN,"lastUpdateTs":1}])"},
        {"a number out of range", "application/json",
            R"([{"key":"externalAlarmContacts","value":1e999,"lastUpdateTs":1}])"},
        {"an object for the list", "application/json", R"({"key":"externalAlarmContacts"})"},
    };
    const QString text = QStringLiteral("Failed to load contacts. Check the network and try again.");
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        SimResponse response = SimResponse::raw(200, "OK", r.body);
        response.headers.append(qMakePair(QByteArray("Content-Type"), r.contentType));
        // failNext() here replaces the next answer with any response, including one with a success
        // status.
        sim.failNext(QStringLiteral("GET"),
            QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes"),
            response);
        open();
        EXPECT_TRUE(waitForToast(window, text));
        EXPECT_EQ(page->stateText(), text);
        // An add tried at once: no editor opens, so nothing can be written.
        page->addContact();
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        // Should an editor open after all, it is filled in and confirmed, so that the lost
        // contacts would also show in the writes checked at the end.
        for (AlarmContactEditor* sheet : window->findChildren<AlarmContactEditor*>()) {
            ADD_FAILURE() << "an editor opened";
            sheet->nameField()->setText(QStringLiteral("Over"));
            sheet->emailField()->setText(QStringLiteral("over@example.com"));
            sheet->confirm();
        }
        EXPECT_TRUE(waitUntil([this] { return !page->book().busy(); }));
        // Deleted inside the loop, so the next reply is read by a new page; the null tells
        // TearDown that no page is left.
        delete window;
        window = nullptr;
    }

    // The next readable reply shows the stored contacts, and an add keeps them: the only
    // write is this one.
    open();
    enterNew(QStringLiteral("Late"), QStringLiteral("late@example.com"));
    ASSERT_TRUE(waitUntil([this] { return !writes().empty() && !page->book().busy(); }));
    // The log was not cleared in between, so a count of one also covers the five failed reads
    // above.
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writtenNames(writes()[0]), QStringList({QStringLiteral("Late"), QStringLiteral("Harbour office")}));
}

// A change made during a write would build on a list the platform has not confirmed, so it is
// ignored rather than queued.
TEST_F(AlarmConfigurePageTest, oneChangeAtATimeEachOnTheLastConfirmedList)
{
    open();
    // Holds the first write open for 400 ms, long enough for the calls below to fall into it.
    sim.delayNext(QStringLiteral("POST"), writePath(), 400);
    enterNew(QStringLiteral("One"), QStringLiteral("one@example.com"));
    ASSERT_TRUE(page->book().busy());
    EXPECT_FALSE(page->addButton()->isEnabled());
    // Compared with this number instead of zero, since the confirmed sheet may still be a child of
    // the window.
    const int sheets = window->findChildren<AlarmContactEditor*>().size();
    page->addContact(); // ignored while the first write runs
    page->deleteContact(0);
    // Well below the 400 ms delay, so the first write is still running when the checks are made.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(window->findChildren<AlarmContactEditor*>().size(), sheets);
    EXPECT_EQ(window->findChild<KitDialog*>(), nullptr);
    ASSERT_TRUE(waitForToast(window, QStringLiteral("Saved successfully")));
    EXPECT_EQ(writes().size(), 1u);

    enterNew(QStringLiteral("Two"), QStringLiteral("two@example.com"));
    ASSERT_TRUE(waitUntil([this] { return writes().size() == 2; }));
    // The second write holds "One" as well, so it was built on the list that the first write left
    // behind.
    EXPECT_EQ(writtenNames(writes()[1]),
        QStringList({QStringLiteral("Two"), QStringLiteral("One"), QStringLiteral("Harbour office")}));
}

TEST_F(AlarmConfigurePageTest, reopeningAfterAFailedReadReadsAgain)
{
    // Makes one read of this project's contacts fail; the read of the second page succeeds.
    sim.failContactReads(kHarbour, 1);
    open();
    EXPECT_FALSE(page->stateText().isEmpty());
    EXPECT_TRUE(page->shownLines().isEmpty());
    delete window;
    window = nullptr;

    // A new page reads again instead of taking over the failed state or an empty list from the one
    // before.
    open();
    EXPECT_TRUE(page->stateText().isEmpty());
    EXPECT_EQ(page->shownLines(), QStringList {QStringLiteral("Alarm contact: Harbour office")});
    enterNew(QStringLiteral("Kept"), QStringLiteral("kept@example.com"));
    // Waits for the arrival of the write only; TearDown waits for its answer.
    ASSERT_TRUE(waitUntil([this] { return writes().size() == 1; }));
    EXPECT_EQ(writtenNames(writes()[0]), QStringList({QStringLiteral("Kept"), QStringLiteral("Harbour office")}));
}
