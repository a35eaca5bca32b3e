// The detail page's reference and events sections over the simulated platform: titles
// of related entities, adding and removing references (with refusals), opening them,
// the history's panels, sending comments with an attachment, and downloads (an ".exe"
// is never started).
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "platform/project_info.h"
#include "platform/sim_client_fixture.h"
#include "platform/workorder_service.h"
#include "support/coro_test.h"
#include "support/kit_probe.h"
#include "support/page_close.h"
#include "support/test_page_context.h"
#include "ui/workorders/logic/workorder_detail_rules.h"
#include "ui/workorders/workorder_events_section.h"
#include "ui/workorders/workorder_references_section.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::SimResponse;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Takes the English texts straight from the language given here, not from the language currently
// set in AppLocalizer, so rule functions that expect a text table can be called without touching
// that global setting.
const AppL10n& en()
{
    return AppL10n::of(Language::en_US);
}

// Sets two flags and leaves the other rights at their defaults. references() uses this value when
// a test names no rights.
WorkorderRights adminRights()
{
    WorkorderRights r;
    r.isAdministrator = true;
    r.isManager = true;
    return r;
}

// Runs the sections on their own in a plain window, without the detail page around them. Whatever
// a section would ask of the user or the rest of the application goes through lambdas set up in
// SetUp: a test first stores the answers (nextType, answers, nextAttachment), then calls the
// section, answers the confirmation with answerDialog() if there is one, and finally checks the
// recorded lists and the requests the simulated platform received.
class WorkorderSectionsTest : public SimClientTest {
protected:
    void SetUp() override
    {
        // The localizer is one object for the whole process and a test here switches it, so the
        // language is set again before any widget builds its texts. The tests compare English
        // wording.
        AppLocalizer::instance().setLanguage(Language::en_US);
        SimClientTest::SetUp();
        // An ASSERT in SetUp ends it at once, so without a temporary folder nothing below is
        // built.
        ASSERT_TRUE(documents.isValid());
        // The id is spelled out again in the request bodies the tests expect, so both must change
        // together. largeBytes() is virtual and SetUp runs after construction, so a derived
        // fixture's size reaches the seeding.
        workorderId = sim.seedWorkorderDetail(QStringLiteral("WO-D001"), largeBytes());
        signIn();
        window = std::make_unique<QWidget>();
        window->resize(900, 1400);
        new QVBoxLayout(window.get());
        window->show();

        // The test's page context: pushes, the device steps and the files recorded here,
        // the other areas' pages from the test's registry, a fixed clock.
        const std::shared_ptr<PageContext> c = pageContext.context;
        // c is the same object that pageContext holds, so what is set here also counts for whoever
        // uses pageContext. The client and the registry go in as plain pointers and the lambdas
        // hold this, so the fixture has to outlive whatever calls them.
        c->client = client.get();
        c->pages = &routes;
        // The page belongs to the receiver, so it is deleted here as soon as its object name is
        // noted. That is why the routes below write the arguments they were given into the object
        // name: it is what remains for a test to compare.
        c->push = [this](QWidget* page) {
            pushed << page->objectName();
            delete page;
        };
        // The lambda is no coroutine itself. It hands its arguments to saveRow(), whose frame
        // keeps its own copies, so the running task does not depend on the lambda object.
        c->saveDevice = [this](QString id, QString entity, QString name) { return saveRow(this, id, entity, name); };
        c->setPlatformEntityId = [this](QString id) { platformEntityId = id; };
        c->openDevicePage = [this](QString id) { openedDevices << id; };
        routes.set(pageroutes::projectDetail, [](const ProjectInfo& p) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("project:") + p.id.id());
            return page;
        });
        // For example, project P with points a and b gives "points:P:a,b", so one string shows
        // both the project found and the points handed over.
        routes.set(pageroutes::pointDetail, [](const ProjectPoints& points) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("points:") + points.project.id.id() + QLatin1Char(':')
                + points.pointIds.join(QLatin1Char(',')));
            return page;
        });
        routes.set(pageroutes::alarmCard, [](const AlarmInfo& alarm) { return new QLabel(alarm.type); });
        c->saveDirectory = [this] { return documents.path(); };
        // Notes just the file name, as the folder is a new temporary one in each run, and returns
        // true without starting anything.
        c->openFile = [this](QString path) {
            opened << QFileInfo(path).fileName();
            return true;
        };
        c->revealFile = [this](QString path) { revealed << QFileInfo(path).fileName(); };
        c->now = [] { return qint64(1234); };
        auto e = std::make_shared<WorkorderSectionsEnv>();
        e->context = c;
        // Returns the stored type at once. It is not used up: nextType stays for later calls until
        // a test changes it.
        e->chooseEntityType = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return nextType; };
        // Stands for the selection sheet. Each call is noted as "type|project|excluded ids", with
        // "-" when no project narrows the choice, for instance "POINT|<project>|<point>". Then the
        // first stored answer is taken off the list. With none left it returns nothing, as if the
        // sheet had been closed without a choice.
        e->chooseRef = [this](QWidget*, QString type, std::optional<QString> project,
                           QStringList excluded) -> QCoro::Task<std::optional<WorkorderRefSelection>> {
            sheets << type + QLatin1Char('|') + project.value_or(QStringLiteral("-")) + QLatin1Char('|')
                    + excluded.join(QLatin1Char(','));
            std::optional<WorkorderRefSelection> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            co_return answer;
        };
        e->pickAttachment
            = [this](QWidget*) -> QCoro::Task<std::optional<WorkorderAttachmentRequest>> { co_return nextAttachment; };
        env = e;
        // Signing in has already sent requests. Dropping them lets the tests count from zero.
        sim.clearRequests();
    }

    // Static, with the strings taken by value: a coroutine's frame holds copies of its parameters,
    // so the row can be written whatever becomes of the caller's strings. The row reads
    // "id=entity=name".
    static QCoro::Task<> saveRow(WorkorderSectionsTest* test, QString id, QString entity, QString name)
    {
        test->savedRows << id + QLatin1Char('=') + entity + QLatin1Char('=') + name;
        co_return;
    }

    // Takes things down in a fixed order: running requests, open dialogs, the window with its
    // sections, and last the base fixture. The result of the first wait is not looked at, so after
    // a timeout the rest still runs.
    void TearDown() override
    {
        // Loads still running end first: none may outlive the client.
        waitUntil([this] { return sim.http().inFlight() == 0; });
        // A request that has ended at the platform may still have its answer waiting in this
        // thread's event queue. This turn of the loop delivers it while the sections still exist.
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                // A dialog left open by a test that stopped early is turned down, which answers
                // whatever still waits for its result before the parent window is destroyed.
                dialog->reject();
            }
        }
        // Destroys the sections with the window while the base fixture is still up. The event loop
        // then runs once more for what their end has queued.
        window.reset();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        SimClientTest::TearDown();
    }

    // Size in bytes handed to the seeding of the work order. Zero keeps the other tests quick; the
    // fixture at the end of the file overrides it.
    virtual std::int64_t largeBytes() const { return 0; }

    // Asks the platform anew on each call and blocks until the answer is there. The request is
    // recorded like any other, so a test that counts requests has to clear them after calling
    // this.
    WorkorderView loadDetail() { return runTask(client->getWorkorderService().getWorkorderDetail(workorderId)); }

    // The layout makes the section a child of the window, which then owns it. A test may still
    // delete a section itself, since Qt takes a destroyed child off its parent.
    template <typename Section> Section* add(Section* section)
    {
        window->layout()->addWidget(section);
        return section;
    }

    // Returns once the titles of the references have arrived, so that cells can be compared and no
    // late title request falls into a later count. A timeout is reported by EXPECT and the section
    // is returned all the same.
    WorkorderReferencesSection* references(WorkorderRights rights = adminRights())
    {
        auto* s = add(new WorkorderReferencesSection(env, loadDetail(), rights));
        EXPECT_TRUE(waitUntil([s] { return s->displaysLoaded(); }));
        return s;
    }

    // Searches from the newest request backwards. If no path ends with the operation it returns a
    // null value, which makes the comparison in the test fail instead of ending the run.
    Json lastOperationBody(const QString& operation) const
    {
        for (auto it = sim.requests().rbegin(); it != sim.requests().rend(); ++it) {
            if (it->path.endsWith(operation)) {
                return parseJson(it->body);
            }
        }
        return Json();
    }
    // Counts attempts, not successes: a request the platform refused is included.
    int operationCount(const QString& operation) const
    {
        return int(sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/r/") + operation).size());
    }

    // Answers the dialog that shows: the confirming button, or "Cancel".
    QString answerDialog(bool confirm)
    {
        KitDialog* dialog = testsupport::waitForDialog(window.get());
        if (!dialog) {
            // A text no dialog would have, so a missing dialog shows up in the comparison instead
            // of as a null pointer.
            return QStringLiteral("<no dialog>");
        }
        // Read before the click, because the click closes the dialog and it may be gone
        // afterwards.
        const QString text = dialog->windowTitle() + QLatin1Char('|') + dialog->message();
        (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        return text;
    }

    // Describes the cells of one role as "title|subtitle", with " >" added when the cell can be
    // opened. The texts come from the tool tips, not from the labels' own text. isHidden() looks
    // at the cell's own state and not at its parents', so an empty result means that no cell of
    // the role is there unhidden, not merely that a surrounding widget is closed.
    QStringList cellTexts(WorkorderReferencesSection* s, const QString& role)
    {
        QStringList out;
        for (QWidget* cell : s->findChildren<QWidget*>(QStringLiteral("refCell"))) {
            if (cell->isHidden() || cell->property("refRole").toString() != role) {
                continue;
            }
            auto* title = cell->findChild<QLabel*>(QStringLiteral("refTitle"));
            auto* subtitle = cell->findChild<QLabel*>(QStringLiteral("refSubtitle"));
            out << title->toolTip() + QLatin1Char('|') + subtitle->toolTip()
                    + (cell->property("openable").toBool() ? QStringLiteral(" >") : QString());
        }
        return out;
    }

    // Members are destroyed in reverse order, so the window, if TearDown has not already reset it,
    // goes before the registry, the page context and the folder that its sections may still use.
    QTemporaryDir documents;
    PageRegistry routes;
    testsupport::TestPageContext pageContext;
    std::unique_ptr<QWidget> window;
    WorkorderSectionsEnvPtr env;
    QString workorderId;
    // What the lambdas of SetUp noted, in the order of the calls: object names of pushed pages,
    // "id=entity=name" rows, ids of opened devices, sheet calls, and names of files opened or
    // shown in their folder.
    QStringList pushed, savedRows, openedDevices, sheets, opened, revealed;
    QString platformEntityId;
    std::optional<QString> nextType;
    // Used up from the front. Adding a point opens two sheets, so it needs two entries: the
    // project first, then the point.
    std::vector<WorkorderRefSelection> answers;
    std::optional<WorkorderAttachmentRequest> nextAttachment;
};

// Builds a reference with the RELATED role. The id is kept as given, blanks included, which some
// tests depend on.
WorkorderEntityRef related(const char* type, const QString& id)
{
    return {QStringLiteral("RELATED"), QString::fromLatin1(type), id};
}

} // namespace

// ---------------------------------------------------------------------------------------
// Rules

TEST(WorkorderDetailRules, titlesSubtitlesAndActorsOfReferencesAndEvents)
{
    WorkorderView detail;
    // The id carries blanks on purpose: the cases look the user up as "u1", so the map has to be
    // keyed by the trimmed id. Of the two names given the third field wins, so the title is "Olga"
    // and not "olga".
    WorkorderUserInfo olga {QStringLiteral(" u1 "), QStringLiteral("olga"), QStringLiteral("Olga"),
        QStringLiteral("olga@example.com"), QStringLiteral("+1-555")};
    // No name, no e-mail and a phone of blanks only. Such a user has no contact to show, and
    // blanks must not count as one.
    WorkorderUserInfo bare {QStringLiteral("u2"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("  ")};
    detail.assignees = {olga, bare};
    detail.collaborators = {WorkorderUserInfo {QStringLiteral("u2"), QStringLiteral("later"), {}, {}, {}}};
    const auto users = workorderUsersById(detail);
    WorkorderDisplayMap displays;
    // Stored under " d1 " and looked up as "d1" below, so the key function has to bring both to
    // the same key.
    displays.insert(workorderDisplayKey(QStringLiteral("DEVICE"), QStringLiteral(" d1 ")),
        *workorderRefSelectionFrom(
            QStringLiteral("d1"), QStringLiteral("DEVICE"), QStringLiteral("Cam"), QStringLiteral("M4R")));

    struct Case {
        const char* role;
        const char* type;
        const char* id;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        {"ASSIGNEE", "USER", "u1", "Olga", "olga@example.com · +1-555"},
        {"ASSIGNEE", "USER", "u2", "later", "Assignee · User"}, // the collaborator entry replaced it
        {"ASSIGNEE", "USER", " ghost ", " ghost ", "Assignee · User"}, // unknown: the id as stored
        {"RELATED", "DEVICE", "d1", "Cam", "M4R"},
        {"RELATED", "DEVICE", "d9", "d9", "Related Entity · Device"},
    };
    // The expected texts contain "·" and are read as UTF-8, while role, type and id are plain
    // ASCII. Where neither the users nor the displays know an entity, the subtitle falls back to
    // role and type, as "d9" shows with "Related Entity · Device".
    for (const Case& c : cases) {
        const WorkorderEntityRef ref {
            QString::fromLatin1(c.role), QString::fromLatin1(c.type), QString::fromLatin1(c.id)};
        EXPECT_EQ(
            workorderEntityDisplayTitle(users, displays, ref.entityType, ref.entityId), QString::fromUtf8(c.title))
            << c.id;
        EXPECT_EQ(workorderRefCellSubtitle(en(), users, displays, ref), QString::fromUtf8(c.subtitle)) << c.id;
    }

    // Actors: an actor sent only by id is named as the known user of that id, whose
    // contact also fills what the actor record lacks; the creator is known too.
    WorkorderEvent event;
    event.actorUserId = QStringLiteral("u1");
    EXPECT_EQ(workorderEventActorDisplay(event, users), QStringLiteral("Olga(olga@example.com/+1-555)"));
    WorkorderEvent byCreator;
    byCreator.actorUserId = QStringLiteral("u7");
    EXPECT_EQ(workorderEventActorDisplay(byCreator, users), QStringLiteral("u7")) << "unknown: the id";
    WorkorderView created = detail;
    created.creator = WorkorderUserInfo {QStringLiteral("u7"), QStringLiteral("ivan"), {}, {}, {}};
    EXPECT_EQ(workorderEventActorDisplay(byCreator, workorderUsersById(created)), QStringLiteral("ivan"));
    // Now the event brings its own actor record, with a name and a phone but no e-mail. The gaps
    // are filled field by field: "Boss" and "+7" stay, and the e-mail comes from user u1. That
    // user is found through actorUserId, not through the record's own id "x", which nobody has.
    event.actor = WorkorderUserInfo {QStringLiteral("x"), {}, QStringLiteral("Boss"), {}, QStringLiteral("+7")};
    EXPECT_EQ(workorderEventActorDisplay(event, users), QStringLiteral("Boss(olga@example.com/+7)"));
    EXPECT_EQ(workorderEventActorDisplay(WorkorderEvent {}, users), QString());

    // A status change reads "Status: <label>" followed by the operator and the time.
    WorkorderEvent status;
    status.eventType = QStringLiteral("SET_STATUS");
    status.toStatus = QStringLiteral("CLOSED");
    status.createTime = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    const auto details = workorderEventDetails(en(), status, {});
    EXPECT_EQ(workorderCompactEventLines(en(), status, details, QStringLiteral("Olga")),
        QStringList {QStringLiteral("Status: Closed · Operator: Olga · 2025-03-07 09:05")});
    // An event with nothing to tell still gives one empty line, not an empty list.
    EXPECT_EQ(workorderCompactEventLines(en(), WorkorderEvent {}, {}, QString()), QStringList {QString()});

    // The comment request: blanks alone send nothing; an attachment alone has no comment.
    EXPECT_FALSE(workorderCommentRequest(QStringLiteral("  \n "), std::nullopt));
    const auto onlyFile = workorderCommentRequest(
        QStringLiteral(" "), WorkorderAttachmentRequest::fromBytes(QStringLiteral("a.pdf"), QByteArray("x")));
    ASSERT_TRUE(onlyFile);
    // The file travels inside the JSON as Base64: the single byte "x" (0x78) becomes "eA==". The
    // comment key is left out altogether rather than sent empty.
    EXPECT_EQ(onlyFile->toJson(), Json::parse(R"({"attachment":{"fileName":"a.pdf","contentBase64":"eA=="}})"));
}

// ---------------------------------------------------------------------------------------
// References

TEST_F(WorkorderSectionsTest, relatedTitlesLoadSideBySideAndOneFailureStaysAlone)
{
    // Building this detail has itself sent a request, so the list is cleared before the count that
    // follows.
    WorkorderView noRelated = loadDetail();
    std::erase_if(noRelated.refs, [](const WorkorderEntityRef& r) { return r.refRole == QLatin1String("RELATED"); });
    sim.clearRequests();
    EXPECT_TRUE(runTask(loadRelatedRefDisplays(*client, en(), noRelated)).isEmpty());
    EXPECT_TRUE(sim.requests().empty()) << "no related reference: no request";

    // Set before the section is built, because the titles are asked for as soon as it exists. Just
    // this one device's path is hit, so the other references must still get their titles.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/device/") + PlatformSim::kDetailDevice,
        SimResponse::raw(500, "Internal Server Error", "boom"));
    auto* s = references();
    // An unknown title falls back to the stored id, with role and type below it. The failed device
    // and the unknown one can still be opened; the alarm that is gone cannot. The time in the
    // alarm's line is worked out from the platform's own value, so the expected text follows the
    // time zone of the machine.
    EXPECT_EQ(cellTexts(s, QStringLiteral("RELATED")),
        QStringList({QStringLiteral("Bridge North|") + PlatformSim::kDetailProject + QStringLiteral(" >"),
            QStringLiteral("Pier 1|") + PlatformSim::kDetailPoint + QStringLiteral(" >"),
            PlatformSim::kDetailDevice + QStringLiteral("|Related Entity · Device >"), // the failed one
            QStringLiteral("WY-M4R-0002|M4R >"),
            PlatformSim::kDetailUnknownDevice + QStringLiteral("|Related Entity · Device >"),
            QStringLiteral("Displacement over threshold|Major · Pier 1 · ")
                + workorderTimeText(QDateTime::fromMSecsSinceEpoch(loadDetail().relatedAlarms[0].createdTime.value()))
                + QStringLiteral(" >"),
            PlatformSim::kDetailGoneAlarm + QStringLiteral("|Related Entity · Alarm")}))
        << "a gone alarm cannot be opened";
    const QStringList assignees = cellTexts(s, QStringLiteral("ASSIGNEE"));
    ASSERT_EQ(assignees.size(), 2);
    EXPECT_EQ(assignees[1], QStringLiteral("ghost-user|Assignee · User"));
    EXPECT_TRUE(cellTexts(s, QStringLiteral("COLLABORATOR")).isEmpty()) << "collaborators start closed";
    // The heading stays when the group is closed. Its cells count once it is expanded.
    s->setCollaboratorsExpanded(true);
    EXPECT_EQ(cellTexts(s, QStringLiteral("COLLABORATOR")).size(), 1);

    // A language switch re-translates the open section.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    // Gives the section a turn of the event loop to word its texts anew before they are read.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    QStringList titles;
    for (QLabel* label : s->findChildren<QLabel*>(QStringLiteral("refSectionTitle"))) {
        if (!label->isHidden() && label->window() == window.get()) {
            titles << label->text();
        }
    }
    // The alarm's line too: its severity was worded in the language of the loading.
    const QStringList related = cellTexts(s, QStringLiteral("RELATED"));
    EXPECT_TRUE(related.filter(QStringLiteral("Displacement over threshold|重要 · Pier 1 · ")).size() == 1)
        << related.join(QLatin1Char('\n')).toStdString();
    // Set back before the comparison. The titles were collected above, so they still hold the
    // Chinese wording, and the check after them reads the cells in English again.
    AppLocalizer::instance().setLanguage(Language::en_US);
    EXPECT_EQ(
        titles, QStringList({QStringLiteral("负责人"), QStringLiteral("关联实体"), QStringLiteral("协作人 (1)")}));
    EXPECT_EQ(cellTexts(s, QStringLiteral("ASSIGNEE"))[1], QStringLiteral("ghost-user|Assignee · User"));
}

// Each addition runs the same way: the sheet, a confirmation, one request, then a toast and
// reloadRequested. Nothing here is connected to that signal except the spy, so no page hands the
// section a new detail in between.
TEST_F(WorkorderSectionsTest, addingAndRemovingReferencesWithConfirmationsAndRefusals)
{
    auto* s = references();
    QSignalSpy reloads(s, &WorkorderReferencesSection::reloadRequested);
    const WorkorderView detail = s->detail();
    const QString creator = workorderCreatorId(detail);
    const QString applyRef = QStringLiteral("QorWorkorder__applyRefAction");

    // The collaborator sheet leaves out the collaborators and the creator.
    answers = {*workorderRefSelectionFrom(
        QStringLiteral("6a000000-0000-4000-8000-000000000004"), QStringLiteral("USER"), QStringLiteral("Vera Vendor"))};
    s->addCollaborator();
    EXPECT_EQ(answerDialog(true), QStringLiteral("Add Collaborator|User: Vera Vendor"));
    // The signal comes after the platform has accepted the change, so once it is counted the
    // request body can be read.
    ASSERT_TRUE(waitUntil([&] { return reloads.size() == 1; }));
    EXPECT_TRUE(sheets.last().startsWith(QStringLiteral("USER|-|")));
    // Splits the noted call at "|": part 0 is the type, part 1 the project, part 2 the excluded
    // ids joined by commas.
    EXPECT_TRUE(sheets.last().split(QLatin1Char('|'))[2].split(QLatin1Char(',')).contains(creator));
    EXPECT_EQ(lastOperationBody(applyRef),
        Json::parse(R"({"id":"WO-D001","data":{"op":"ADD","refRole":"COLLABORATOR","entityType":"USER",
            "entityId":"6a000000-0000-4000-8000-000000000004"}})"));
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("successful")));

    // The assignee sheet offers the creator; a cancelled confirmation sends nothing.
    answers = {*workorderRefSelectionFrom(creator, QStringLiteral("USER"), QString())};
    s->addAssignee();
    EXPECT_EQ(answerDialog(false), QStringLiteral("Add Assignee|User: ") + creator);
    // Leaves time for a request sent by mistake to arrive. Without this pause the count below
    // would hold simply because nothing had been sent yet.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_FALSE(sheets.last().contains(creator));
    EXPECT_EQ(operationCount(applyRef), 1);

    // A point goes through its project; the project only narrows the choice.
    nextType = QStringLiteral("POINT");
    answers = {*workorderRefSelectionFrom(PlatformSim::kDetailProject, QStringLiteral("PROJECT"), QStringLiteral("B")),
        *workorderRefSelectionFrom(
            QStringLiteral("a2000000-0000-4000-8000-000000000002"), QStringLiteral("POINT"), QStringLiteral("Pier 2"))};
    s->addRelation();
    EXPECT_EQ(answerDialog(true), QStringLiteral("Add Relation|Monitoring Point: Pier 2"));
    ASSERT_TRUE(waitUntil([&] { return reloads.size() == 2; }));
    // The project sheet excludes nothing although a project is already related, since the project
    // itself is not being added. The point sheet gets the chosen project and leaves out the point
    // that is related already. The two sheets lead to a single request, for the point.
    EXPECT_EQ(sheets.mid(sheets.size() - 2),
        QStringList({QStringLiteral("PROJECT|-|"),
            QStringLiteral("POINT|") + PlatformSim::kDetailProject + QLatin1Char('|') + PlatformSim::kDetailPoint}));
    EXPECT_EQ(lastOperationBody(applyRef)["data"]["entityType"], "POINT");

    // Refused by the platform: "failed", no reload.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/") + applyRef,
        PlatformSim::nopError(403, QStringLiteral("workorder.no-right"), QStringLiteral("No right")));
    nextType = QStringLiteral("DEVICE");
    answers = {*workorderRefSelectionFrom(
        QStringLiteral("d1000000-0000-4000-8000-000000000003"), QStringLiteral("DEVICE"), QStringLiteral("New cam"))};
    s->addRelation();
    answerDialog(true);
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("failed")));
    EXPECT_TRUE(sheets.last().startsWith(QStringLiteral("DEVICE|-|") + PlatformSim::kDetailDevice));
    // Still the two reloads from before. The toast has already appeared, so the refused call is
    // over.
    EXPECT_EQ(reloads.size(), 2);

    // Removing sends the stored values untrimmed, after "Remove relation?".
    const WorkorderEntityRef padded {QStringLiteral("RELATED"), QStringLiteral("DEVICE"), QStringLiteral(" d-x ")};
    s->removeRef(padded);
    EXPECT_EQ(answerDialog(true), QStringLiteral("Remove relation?|Remove this work order relation?"));
    ASSERT_TRUE(waitUntil([&] { return reloads.size() == 3; }));
    EXPECT_EQ(lastOperationBody(applyRef)["data"],
        Json::parse(R"({"op":"REMOVE","refRole":"RELATED","entityType":"DEVICE","entityId":" d-x "})"));

    // Without the rights there are no add or remove buttons; the same detail again asks
    // for no titles.
    WorkorderRights none;
    s->setDetail(loadDetail(), adminRights());
    // Waits for the titles of the newly set detail. A load still under way would otherwise be
    // counted after the list is cleared.
    ASSERT_TRUE(waitUntil([s] { return s->displaysLoaded(); }));
    sim.clearRequests();
    s->setDetail(s->detail(), none);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.requests().empty());
    // Looks for the buttons themselves, so hiding them would not be enough: without the rights
    // they must not be among the section's children.
    EXPECT_TRUE(s->findChildren<QWidget*>(QStringLiteral("removeRef")).isEmpty());
    EXPECT_TRUE(s->findChildren<KitButton*>(QStringLiteral("addRef_RELATED")).isEmpty());
}

// A section that closes while its platform call is held ends that call: its coroutines
// resume and end, and nothing of the section is touched after it has gone.
TEST_F(WorkorderSectionsTest, aSectionThatClosesEndsThePlatformCallItWaitsFor)
{
    // One call that a section can be waiting for. start builds the section, brings it to the point
    // where the request leaves, and returns it so that the loop can delete it.
    struct Case {
        const char* name;
        QString operation; // held by the platform
        std::function<QWidget*()> start;
    };
    const QList<Case> cases = {
        {"add a relation", QStringLiteral("QorWorkorder__applyRefAction"),
            [&]() -> QWidget* {
                auto* s = references();
                nextType = QStringLiteral("DEVICE");
                answers = {*workorderRefSelectionFrom(QStringLiteral("d1000000-0000-4000-8000-000000000003"),
                    QStringLiteral("DEVICE"), QStringLiteral("New cam"))};
                s->addRelation();
                // The request is sent after the confirmation, so the dialog has to be answered
                // before there is a call to hold.
                answerDialog(true);
                return s;
            }},
        {"send a comment", QStringLiteral("QorWorkorder__addComment"),
            [&]() -> QWidget* {
                auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights()));
                s->setCommentText(QStringLiteral("Checked on site"));
                s->send();
                return s;
            }},
        {"download an attachment", QStringLiteral("QorWorkorder__getAttachmentDownloadUrl"),
            [&]() -> QWidget* {
                auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights()));
                for (const WorkorderEvent& e : s->detail().events) {
                    if (e.hasAttachment()) {
                        // A download first asks the platform for an address and then fetches the
                        // file. The hold sits on the first of these steps, so the section closes
                        // before any file is requested.
                        s->downloadAttachment(e.id);
                        break;
                    }
                }
                return s;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No reply of an earlier case may be left, or the check at the end of this pass would
        // count it against the wrong section.
        ASSERT_TRUE(testsupport::repliesEnd(client.get()));
        const QString path = QStringLiteral("/r/") + c.operation;
        // Held well beyond the close, and short enough for the fixture to see it end.
        sim.delayNext({}, path, 3'000, -1);
        sim.clearRequests();
        QWidget* section = c.start();
        // The section must not be deleted before its request has reached the platform. Otherwise
        // there would be no waiting call to end, and the case would pass without testing anything.
        ASSERT_TRUE(waitUntil([&] { return !sim.requestsTo(QStringLiteral("POST"), path).empty(); }));
        // Deleted outright and not through the event loop, so the destructor itself has to end the
        // call.
        delete section;
        // Carries out pending deleteLater() calls without running the rest of the event queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(testsupport::repliesEnd(client.get())) << testsupport::repliesOf(client.get()) << " replies left";
        sim.http().clearFailures();
    }
}

TEST_F(WorkorderSectionsTest, openingProjectsPointsDevicesAndAlarms)
{
    auto* s = references();
    s->openRef(related("PROJECT", PlatformSim::kDetailProject));
    ASSERT_TRUE(waitUntil([&] { return pushed.size() == 1; }));
    EXPECT_EQ(pushed[0], QStringLiteral("project:") + PlatformSim::kDetailProject);

    // The stored id has a leading blank, yet the page gets the trimmed id, and with it the project
    // that the point belongs to.
    s->openRef(related("POINT", QStringLiteral(" ") + PlatformSim::kDetailPoint));
    ASSERT_TRUE(waitUntil([&] { return pushed.size() == 2; }));
    EXPECT_EQ(pushed[1],
        QStringLiteral("points:") + PlatformSim::kDetailProject + QLatin1Char(':') + PlatformSim::kDetailPoint);

    // A point that no project contains.
    WorkorderView orphan = loadDetail();
    // The project references are taken out as well, so the work order itself offers no project for
    // the point. The id below has the form of a UUID, so it is not turned away for its form.
    std::erase_if(orphan.refs, [](const WorkorderEntityRef& r) { return r.entityType == QLatin1String("PROJECT"); });
    s->setDetail(orphan, adminRights());
    s->openRef(related("POINT", QStringLiteral("a9000000-0000-4000-8000-000000000009")));
    // The words after "Exception:" are expected in Chinese although the language is English: this
    // part of the message is not translated.
    EXPECT_TRUE(
        testsupport::waitForToast(window.get(), QStringLiteral("Navigation failed: Exception: 未找到关联项目")));

    // A device without its own id on the platform: nothing stored, nothing opened.
    s->openRef(related("DEVICE", PlatformSim::kDetailDeviceWithoutUuid));
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("Unknown device UUID. Cannot connect.")));
    EXPECT_TRUE(savedRows.isEmpty());

    s->openRef(related("DEVICE", PlatformSim::kDetailDevice));
    ASSERT_TRUE(waitUntil([&] { return openedDevices.size() == 1; }));
    // Two ids are in play. The row is stored under the device's own id, "WY-M4R-0001", with the
    // platform's id as its entity. The platform id is also set as the current entity, while the
    // device page is opened with the device's own id.
    EXPECT_EQ(savedRows,
        QStringList {QStringLiteral("WY-M4R-0001=") + PlatformSim::kDetailDevice + QStringLiteral("=Camera north")});
    EXPECT_EQ(platformEntityId, PlatformSim::kDetailDevice);
    EXPECT_EQ(openedDevices[0], QStringLiteral("WY-M4R-0001"));

    // A listed alarm opens (a tap on its cell) and closes its card; a gone one and users
    // open nothing.
    QWidget* alarmCell = nullptr;
    // The detail was replaced above, so the cells must be looked up now. Just one that belongs to
    // the test's window can take the click.
    for (QWidget* cell : s->findChildren<QWidget*>(QStringLiteral("refCell"))) {
        if (cell->window() == window.get() && cell->property("entityId").toString() == PlatformSim::kDetailAlarm) {
            alarmCell = cell;
        }
    }
    ASSERT_NE(alarmCell, nullptr);
    // A real click, where the other steps call openRef() directly. It covers the way from the cell
    // to the same opening.
    QTest::mouseClick(alarmCell, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return s->expandedAlarmId().has_value(); }));
    EXPECT_EQ(s->findChildren<QLabel*>(QStringLiteral("inlineAlarmCard")).size(), 1);
    s->openRef(related("ALARM", PlatformSim::kDetailGoneAlarm));
    s->openRef({QStringLiteral("ASSIGNEE"), QStringLiteral("USER"), QStringLiteral("ghost-user")});
    // Opening the alarm that is already expanded closes it. The two calls before must have left it
    // alone, and as alarms open in place the count of pushed pages stays at two.
    s->openRef(related("ALARM", PlatformSim::kDetailAlarm));
    ASSERT_TRUE(waitUntil([&] { return !s->expandedAlarmId().has_value(); }));
    EXPECT_EQ(pushed.size(), 2);
}

// A reference may carry any text; an id that is no UUID names nothing on the platform,
// which refuses it in a path with 400. Nothing is asked: the reference reads and opens as
// one the platform does not know.
TEST_F(WorkorderSectionsTest, referencesWhoseIdIsNoPlatformIdAreShownAndOpenedAsUnknown)
{
    auto* s = references();
    sim.clearRequests();
    WorkorderView odd = s->detail();
    odd.refs = {related("DEVICE", QStringLiteral("cam-7")), related("POINT", QStringLiteral("P-17"))};
    const WorkorderDisplayMap displays = runTask(loadRelatedRefDisplays(*client, en(), odd));
    // Both references get an entry without any request, with the stored id as the title, so the
    // section does not see them as still to be loaded.
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays.value(workorderDisplayKey(QStringLiteral("DEVICE"), QStringLiteral("cam-7"))).title,
        QStringLiteral("cam-7"));

    // The toasts of opening one reference.
    const auto opening = [&](const WorkorderEntityRef& ref) {
        // Drops toasts left by the opening before, so that what is collected belongs to this
        // reference.
        testsupport::takeToasts(window.get());
        s->openRef(ref);
        QStringList toasts;
        waitUntil([&] {
            // takeToasts() removes what it returns, so the result is kept inside the loop. After a
            // timeout the list is empty and the comparison fails.
            toasts = testsupport::takeToasts(window.get());
            return !toasts.isEmpty();
        });
        return toasts;
    };
    const QStringList noProject {QStringLiteral("Navigation failed: Exception: 未找到关联项目")};
    EXPECT_EQ(opening(related("DEVICE", QStringLiteral(" cam-7 "))),
        QStringList {QStringLiteral("Unknown device UUID. Cannot connect.")});
    EXPECT_EQ(opening(related("POINT", QStringLiteral("P-17"))), noProject);
    EXPECT_EQ(opening(related("PROJECT", QStringLiteral("riverside"))), noProject);
    // Checked after all three openings, so it covers them as well as the loading of the titles.
    EXPECT_TRUE(sim.requests().empty()) << "nothing was asked of the platform";
    EXPECT_TRUE(savedRows.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Events, comments and attachments

TEST_F(WorkorderSectionsTest, eventsShowCommentsFirstThenRunsOfEveryType)
{
    auto* refs = references();
    // The references section is passed along so that events about related entities can be shown
    // with the titles it has loaded.
    auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights(), refs));
    QStringList shown = s->shownEventTexts();
    // While collapsed, the history shows just the four comment events. A panel's text is its
    // label, then its lines, then the file name in brackets.
    ASSERT_EQ(shown.size(), 4) << shown.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Checked the mount")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("[report.pdf]")));
    // The platform names the actor by id only: the creator's name and e-mail stand for it.
    ASSERT_TRUE(s->detail().creator.has_value());
    const QString creator
        = s->detail().creator->label() + QStringLiteral("(") + *s->detail().creator->email + QStringLiteral(")");
    // Makes sure that the name differs from the id; otherwise the next check could not tell
    // whether the name was looked up.
    EXPECT_NE(s->detail().creator->label(), workorderCreatorId(s->detail()));
    EXPECT_TRUE(shown[2].startsWith(creator + QStringLiteral("\nComment · "))) << shown[2].toStdString();
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral("\n[Attachment]"))) << "no text, a nameless attachment";

    s->setEventsExpanded(true);
    shown = s->shownEventTexts();
    // The first line of a panel is its label. It is empty where an event continues the run above
    // it.
    const auto labelOf = [](const QString& panel) { return panel.section(QLatin1Char('\n'), 0, 0); };
    ASSERT_EQ(shown.size(), 16);
    QStringList labels;
    for (const QString& panel : shown) {
        labels << labelOf(panel);
    }
    // The creator's name labels the comments: once at index 6 and three times from index 9, the
    // same four that showed while collapsed. The status change at index 5 has no label because it
    // follows the one at index 4, while the one at index 7 comes after a comment and is labelled
    // again.
    EXPECT_EQ(labels,
        QStringList({QStringLiteral("Create"), QStringLiteral("Add Assignee"), QStringLiteral("Add Collaborator"),
            QStringLiteral("Add Related Entity"), QStringLiteral("Status Change"), QString(), creator,
            QStringLiteral("Status Change"), QStringLiteral("Edit Work Order"), creator, creator, creator,
            QStringLiteral("Remove Related Entity"), QStringLiteral("Remove Assignee"),
            QStringLiteral("Remove Collaborator"), QStringLiteral("ESCALATE")}))
        << "a second status change continues its run, a comment starts a new one, an unknown type shows its code";
    const QString meta = QStringLiteral(" · Operator: ") + creator + QStringLiteral(" · ");
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Add Assignee\nUser: Victor Viewer") + meta))
        << "the target user's label";
    EXPECT_TRUE(shown[3].startsWith(QStringLiteral("Add Related Entity\nProject: Bridge North") + meta))
        << "named through the references";
    EXPECT_TRUE(shown[5].startsWith(QStringLiteral("\nStatus: Awaiting Acceptance") + meta));
    // Three line breaks are the label plus three changed fields. Operator and time are appended to
    // the last of these lines and add none of their own.
    EXPECT_EQ(shown[8].count(QLatin1Char('\n')), 3) << "title, description and type, one line each";
    EXPECT_TRUE(shown[8].contains(QStringLiteral("\nType: Device maintenance") + meta));

    // Only status changes: "No events" until expanded.
    WorkorderView statusOnly = loadDetail();
    std::erase_if(
        statusOnly.events, [](const WorkorderEvent& e) { return e.eventType != QLatin1String("SET_STATUS"); });
    s->setEventsExpanded(false);
    s->setDetail(statusOnly, adminRights());
    EXPECT_TRUE(s->shownEventTexts().isEmpty());
    EXPECT_EQ(s->findChildren<QWidget*>(QStringLiteral("noEvents")).size(), 1);
    // The button stays although nothing is listed, because there are still events that expanding
    // would show.
    EXPECT_EQ(s->findChildren<KitButton*>(QStringLiteral("eventsToggle")).size(), 1);
}

// A file given when the work order was created shows with its creation, also while the
// history is collapsed, and downloads like a comment's.
TEST_F(WorkorderSectionsTest, anAttachmentGivenAtCreationShowsAndDownloads)
{
    WorkorderCreateRequest request;
    request.title = QStringLiteral("Loose bracket");
    request.attachment = WorkorderAttachmentRequest::fromBytes(QStringLiteral("plan.pdf"), QByteArray("%PDF plan"));
    const Workorder created = runTask(client->getWorkorderService().createWorkorder(request));
    const WorkorderView detail = runTask(client->getWorkorderService().getWorkorderDetail(created.id));
    auto* s = add(new WorkorderEventsSection(env, detail, adminRights()));
    const QStringList shown = s->shownEventTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Create\n"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\n[plan.pdf]"))) << shown[0].toStdString();
    EXPECT_TRUE(s->findChildren<KitButton*>(QStringLiteral("eventsToggle")).isEmpty()) << "nothing more to expand";

    QSignalSpy saved(s, &WorkorderEventsSection::attachmentSaved);
    // Goes through the button in the panel, so this also checks that the creation event offers a
    // download.
    auto* download = s->findChild<QToolButton*>(QStringLiteral("downloadAttachment"));
    ASSERT_NE(download, nullptr);
    download->click();
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    // The first argument of attachmentSaved is the full path of the saved file.
    QFile file(saved.last()[0].toString());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("plan.pdf"));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF plan"));
}

// The field keeps its text between the steps: the blanks typed first are still there when the
// attachment goes out, so the expected body has no comment in it.
TEST_F(WorkorderSectionsTest, sendingACommentWithAnAttachment)
{
    auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights()));
    QSignalSpy reloads(s, &WorkorderEventsSection::reloadRequested);
    const QString addComment = QStringLiteral("QorWorkorder__addComment");

    s->setCommentText(QStringLiteral("   "));
    s->send();
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("Enter a comment or select an attachment")));
    EXPECT_EQ(operationCount(addComment), 0);

    nextAttachment = WorkorderAttachmentRequest::fromBytes(QStringLiteral("photo.jpg"), QByteArray("jpeg bytes"));
    s->pickAttachment();
    // Picking runs as a coroutine, so the choice is awaited before anything is sent.
    ASSERT_TRUE(waitUntil([&] { return s->chosenAttachment().has_value(); }));

    // Refused: the text and the attachment stay for another try.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/") + addComment,
        PlatformSim::nopError(500, QStringLiteral("x"), QStringLiteral("storage full")));
    s->send();
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("failed")));
    // The toast alone does not show that the section is ready again. A send while it is still
    // submitting would be ignored, so the state is awaited before the second try.
    ASSERT_TRUE(waitUntil([&] { return !s->submitting(); }));
    EXPECT_TRUE(s->chosenAttachment().has_value());
    EXPECT_EQ(reloads.size(), 0);

    s->send();
    s->send(); // one send at a time
    ASSERT_TRUE(waitUntil([&] { return reloads.size() == 1; }));
    EXPECT_EQ(operationCount(addComment), 2) << "the refused one and this one";
    // The ten bytes "jpeg bytes" make three groups of three and one left over, hence the "==" at
    // the end of the Base64 text.
    EXPECT_EQ(lastOperationBody(addComment),
        Json::parse(
            R"({"id":"WO-D001","data":{"attachment":{"fileName":"photo.jpg","contentBase64":"anBlZyBieXRlcw=="}}})"))
        << "blanks send no comment";
    EXPECT_FALSE(s->chosenAttachment().has_value());

    s->setCommentText(QStringLiteral("  Fixed  "));
    s->send();
    ASSERT_TRUE(waitUntil([&] { return reloads.size() == 2; }));
    // Blanks around the text are cut off, and with the attachment already used up the body holds
    // nothing but the comment.
    EXPECT_EQ(lastOperationBody(addComment)["data"], Json::parse(R"({"comment":"Fixed"})"));
    EXPECT_EQ(s->commentText(), QString());
    const WorkorderView after = loadDetail();
    EXPECT_EQ(after.events.back().comment, QStringLiteral("Fixed"));
    // The newest event is last, so the comment with the photo, sent before "Fixed", is the one
    // before it.
    EXPECT_EQ(after.events[after.events.size() - 2].attachment->fileName, QStringLiteral("photo.jpg"));

    // Without the act right there is no actions card.
    s->setDetail(after, WorkorderRights {});
    // Unlike the add and remove buttons of the references, the card still exists here and is just
    // hidden.
    EXPECT_TRUE(s->findChild<QWidget*>(QStringLiteral("actionsCard"))->isHidden());
}

// Downloads run one after another, so that saved.last() belongs to the event in hand and the names
// come out in the order of the history.
TEST_F(WorkorderSectionsTest, downloadsLandInTheAttachmentFolderAndOnlyAcceptedTypesOpen)
{
    auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights()));
    QSignalSpy saved(s, &WorkorderEventsSection::attachmentSaved);
    QStringList names;
    for (const WorkorderEvent& e : s->detail().events) {
        if (e.hasAttachment()) {
            s->downloadAttachment(e.id);
            ASSERT_TRUE(waitUntil([&] { return saved.size() == names.size() + 1; })) << e.id.toStdString();
            names << QFileInfo(saved.last()[0].toString()).fileName();
        }
    }
    // The nameless one takes the download's name; directory parts are dropped.
    EXPECT_EQ(names,
        QStringList({QStringLiteral("report.pdf"), QStringLiteral("run.exe"), QStringLiteral("named-by-download.txt"),
            QStringLiteral("escape.pdf")}));
    const QDir folder(documents.filePath(QStringLiteral("workorder_attachments")));
    // An exact list: nothing else, such as a half-written file, may remain in the folder, and the
    // name that came with directory parts has to end up inside it.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("escape.pdf"), QStringLiteral("named-by-download.txt"),
            QStringLiteral("report.pdf"), QStringLiteral("run.exe")}));
    EXPECT_EQ(revealed, QStringList {QStringLiteral("run.exe")}) << "a program is only shown in its folder";
    EXPECT_FALSE(opened.contains(QStringLiteral("run.exe")));
    EXPECT_TRUE(opened.contains(QStringLiteral("report.pdf")));
    QFile exe(folder.filePath(QStringLiteral("run.exe")));
    ASSERT_TRUE(exe.open(QIODevice::ReadOnly));
    // The length is given because the content ends in a zero byte, at which a plain C string would
    // stop.
    EXPECT_EQ(exe.readAll(), QByteArray("MZ\x90\x00", 4));
    EXPECT_FALSE(exe.permissions() & QFileDevice::ExeUser);

    // A failed download says so and saves nothing.
    const WorkorderEvent& report = *std::find_if(s->detail().events.begin(), s->detail().events.end(),
        [](const WorkorderEvent& e) { return e.hasAttachment(); });
    // The request for the address still succeeds; it is the fetch of the file that fails.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/files/") + report.attachment->attachmentId,
        SimResponse::raw(500, "Internal Server Error", "gone"));
    s->downloadAttachment(report.id);
    EXPECT_TRUE(testsupport::waitForToast(window.get(), QStringLiteral("Failed to download attachment")));
    EXPECT_EQ(saved.size(), names.size());
}

namespace {
// TEST_F runs a test with the fixture it names, so the tests above are not repeated with the large
// file.
class WorkorderLargeAttachmentTest : public WorkorderSectionsTest {
protected:
    // 12 MiB and 3 bytes, 12,582,915 in all. The odd rest means that reading in blocks of a round
    // size ends with a short one, which must not be lost.
    std::int64_t largeBytes() const override { return 12 * 1024 * 1024 + 3; }
};
} // namespace

TEST_F(WorkorderLargeAttachmentTest, aLargeAttachmentDownloadsWhole)
{
    auto* s = add(new WorkorderEventsSection(env, loadDetail(), adminRights()));
    QSignalSpy saved(s, &WorkorderEventsSection::attachmentSaved);
    for (const WorkorderEvent& e : s->detail().events) {
        // With the default size of zero the list of downloads above has no such file, so it comes
        // from the size given by this fixture.
        if (e.attachment && e.attachment->fileName == QLatin1String("recording.mp4")) {
            s->downloadAttachment(e.id);
        }
    }
    // Given more time than the usual wait, because the whole file has to pass through the
    // simulated platform and onto the disk.
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(QFileInfo(saved[0][0].toString()).size(), largeBytes());
    EXPECT_TRUE(saved[0][1].toBool()) << "a video is an accepted type";
}
