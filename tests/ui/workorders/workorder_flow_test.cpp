// The work-order rules over the simulated platform: the list's filters and paging, an
// editor's create and update requests, and downloaded attachments, an ".exe" among them.
#include "app/l10n/app_l10n.h"
#include "platform/sim_client_fixture.h"
#include "platform/workorder_service.h"
#include "support/coro_test.h"
#include "ui/workorders/logic/workorder_ref_candidates.h"
#include "ui/workorders/logic/workorder_references.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// Runs the work-order logic and the service against the simulated platform without a window. The
// rule functions turn raw input into filters, requests and file names, the service sends them, and
// the tests then check both the answers and the JSON bodies the simulator recorded. The tests
// share the base fixture's client and simulator, and SetUp hands them a signed-in client with
// seeded work orders and an empty request log. Coroutines are run to their end by runTask, so a
// body can be read as soon as the call before it returns.
class WorkorderFlowTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        sim.seedWorkorders(45, 1'760'000'000'000);
        signIn();
        // Signing in talks to the platform too, so the log is emptied last and a test finds just
        // its own requests in it.
        sim.clearRequests();
    }

    WorkorderService& workorders() { return client->getWorkorderService(); }

    // Every page of a status filter, as the list asks for them.
    std::vector<WorkorderView> listAll(const std::optional<QString>& statusFilter, int* pages)
    {
        // The offset is the page number times the page size and the loop stops on the total the
        // platform reports: with 47 work orders it asks for 0, 20 and 40. The count goes to the
        // caller on each round, so the pointer must not be null.
        std::vector<WorkorderView> all;
        const WorkorderStatusArgs args = workorderStatusArgs(statusFilter);
        for (int key = 0;; ++key) {
            const auto page = runTask(workorders().findWorkorders(
                std::nullopt, key * WorkorderService::kPageSize, args.status, args.statuses, std::nullopt));
            all.insert(all.end(), page.items.begin(), page.items.end());
            *pages = key + 1;
            if (!workorderListHasNext(key, page.total)) {
                break;
            }
        }
        return all;
    }

    Json lastOperationBody(const QString& operation) const
    {
        // Searched from the newest request back, because an operation may have been sent several
        // times, once per page for instance. With no match the result is a null Json, which equals
        // none of the expected values.
        for (auto it = sim.requests().rbegin(); it != sim.requests().rend(); ++it) {
            if (it->path.endsWith(operation)) {
                return parseJson(it->body);
            }
        }
        return Json();
    }
};

} // namespace

TEST_F(WorkorderFlowTest, theListPagesThroughEachStatusFilter)
{
    int pages = 0;
    const auto everything = listAll(workorderFilterValue(QString()), &pages);
    EXPECT_EQ(pages, 3) << "47 work orders in pages of 20";
    EXPECT_EQ(everything.size(), 47u);

    const auto unclosed = listAll(kUnclosedFilter, &pages);
    const auto closedCount = std::count_if(everything.begin(), everything.end(),
        [](const WorkorderView& v) { return v.workorder.status == QLatin1String("CLOSED"); });
    // Without a closed work order among the seeded ones, the size check below would also hold for
    // a filter that does nothing.
    ASSERT_GT(closedCount, 0);
    EXPECT_EQ(std::int64_t(unclosed.size()), std::int64_t(everything.size()) - closedCount);
    for (const auto& v : unclosed) {
        EXPECT_NE(v.workorder.status, QStringLiteral("CLOSED"));
    }
    EXPECT_EQ(lastOperationBody(QStringLiteral("QorWorkorder__findPageWithUsers"))["query"]["filter"]["$type"], "or")
        << "the unclosed statuses stand alone, with no \"and\" around them";

    const auto closed = listAll(QStringLiteral("CLOSED"), &pages);
    EXPECT_EQ(std::int64_t(closed.size()), closedCount);
}

TEST_F(WorkorderFlowTest, createWithReferencesAndAnAttachmentThenUpdateOnlyWhatChanged)
{
    std::vector<WorkorderRefSelection> refs;
    // The selection carries type, id and title but no role; the RELATED role checked further down
    // is added on the way to the platform.
    addWorkorderRef(refs,
        *workorderRefSelectionFrom(QStringLiteral("a1000000-0000-4000-8000-000000000001"), QStringLiteral("PROJECT"),
            QStringLiteral("Harbour")));
    const auto outcome = workorderCreateRequest(QStringLiteral(" Inspect "), QStringLiteral(" Cracks "),
        QStringLiteral("DEVICE_MAINTENANCE"), refs,
        WorkorderAttachmentRequest::fromBytes(QStringLiteral("plan.pdf"), QByteArray("%PDF-1.4")));
    ASSERT_EQ(outcome.problem, WorkorderSubmitProblem::none);
    const Workorder created = runTask(workorders().createWorkorder(outcome.request));

    const WorkorderView detail = runTask(workorders().getWorkorderDetail(created.id));
    EXPECT_EQ(detail.workorder.title, QStringLiteral("Inspect"));
    ASSERT_EQ(detail.refs.size(), 1u);
    EXPECT_EQ(detail.refs[0].refRole, QStringLiteral("RELATED"));

    // The draft is taken from the stored detail, not from the text typed above, whose blanks were
    // trimmed. Title and type then equal the new values, and the description is the one difference
    // left for the update.
    const WorkorderSaveDraft initial {
        detail.workorder.title, detail.workorder.description, detail.workorder.workorderType.value_or(QString()), {}};
    const auto update = workorderUpdateRequest(
        initial, QStringLiteral("Inspect"), QStringLiteral("Cracks at pier 2"), QStringLiteral("DEVICE_MAINTENANCE"));
    ASSERT_EQ(update.problem, WorkorderSubmitProblem::none);
    runTask(workorders().updateWorkorder(created.id, update.request));
    // The whole object is compared, so an unchanged title or type sent along would fail here.
    EXPECT_EQ(lastOperationBody(QStringLiteral("QorWorkorder__updateWorkorder"))["data"],
        Json::parse(R"({"description":"Cracks at pier 2"})"));
}

TEST_F(WorkorderFlowTest, downloadedAttachmentsOfEveryKindAreSavedAndOnlyAcceptedTypesOpen)
{
    const WorkorderView detail = runTask(workorders().getWorkorderDetail(QStringLiteral("WO-S001")));
    QStringList opened;
    QStringList kept;
    for (const WorkorderEvent& event : detail.events) {
        if (!event.hasAttachment()) {
            continue;
        }
        const auto file = runTask(workorders().downloadAttachment(detail.workorder.id, event.id));
        EXPECT_FALSE(file.bytes.isEmpty());
        // Nullopt stands in when the event has no attachment record, so no file name is read from
        // an empty one. The name the download reported and the event id are handed over as well.
        const QString name = workorderAttachmentSaveName(
            event.attachment ? std::optional<QString>(event.attachment->fileName) : std::nullopt, file.fileName,
            event.id, 1);
        (opensWorkorderAttachment(name) ? opened : kept) << name;
    }
    // The .exe was downloaded with content like the other file; the file name alone decides that
    // it is kept and not opened. The two lists together account for two attachments.
    EXPECT_EQ(kept, QStringList {QStringLiteral("run.exe")});
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(WorkorderFlowTest, aPointOpensInAProjectThatContainsIt)
{
    const QString harbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");
    const QString harbourPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");
    const QString otherProject = QStringLiteral("a1000000-0000-4000-8000-0000000000ff");
    // The first reference has the wrong role and type and the second a blank id, so both are
    // passed over. The third counts once its leading blank is trimmed.
    std::vector<WorkorderEntityRef> refs {{QStringLiteral("ASSIGNEE"), QStringLiteral("USER"), QStringLiteral("u")},
        {QStringLiteral("RELATED"), QStringLiteral("PROJECT"), QStringLiteral("  ")},
        {QStringLiteral("RELATED"), QStringLiteral("PROJECT"), QStringLiteral(" ") + otherProject}};
    const auto related = workorderRelatedProjectId(refs);
    EXPECT_EQ(related, otherProject);

    EXPECT_EQ(runTask(projectIdForPoint(*client, related, harbourPoint)), harbour)
        << "a related project that does not contain the point gives way to the point's own";
    EXPECT_EQ(runTask(projectIdForPoint(*client, harbour, harbourPoint)), harbour);
    EXPECT_EQ(runTask(projectIdForPoint(*client, std::nullopt, harbour)), harbour) << "a project opens as itself";
    // An id that is neither a known point nor a project gives nothing when there is no related
    // project to fall back on.
    EXPECT_EQ(runTask(projectIdForPoint(*client, std::nullopt, QStringLiteral("a9000000-0000-4000-8000-000000000009"))),
        std::nullopt);
    EXPECT_EQ(runTask(projectIdForPoint(*client, related, QStringLiteral("a9000000-0000-4000-8000-000000000009"))),
        otherProject)
        << "nothing found: the related project as before";
}

TEST_F(WorkorderFlowTest, referenceCandidatesForEachEntityType)
{
    const AppL10n* en = &AppL10n::of(Language::en_US);
    const QString harbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");
    // Captures by reference are fine here because runTask finishes the load before the lambda
    // returns.
    auto candidates
        = [&](const char* type, std::optional<QString> project, const char* search, QStringList excluded = {}) {
              return runTask(loadWorkorderRefCandidates(
                  *client, en, QString::fromLatin1(type), std::move(project), QString::fromLatin1(search), excluded));
          };
    // Joins title and subtitle into one string, with "-" for a missing subtitle, so that order,
    // titles and subtitles are compared in one step.
    auto titles = [](const std::vector<WorkorderRefSelection>& list) {
        QStringList out;
        for (const auto& s : list) {
            out << s.title + QLatin1Char('|') + s.subtitle.value_or(QStringLiteral("-"));
        }
        return out;
    };

    EXPECT_EQ(titles(candidates("PROJECT", std::nullopt, "")), QStringList {QStringLiteral("Bridge North|") + harbour});
    EXPECT_EQ(titles(candidates("DEVICE", std::nullopt, "")),
        QStringList({QStringLiteral("WY-M4R-0001|M4R"), QStringLiteral("WY-M4R-0002|M4R")}));
    EXPECT_EQ(
        candidates("DEVICE", std::nullopt, "", {QStringLiteral("d1000000-0000-4000-8000-000000000001")}).size(), 1u)
        << "an excluded id is never listed";

    // The search word differs from the title "Pier 2" in case and has blanks around it, so both
    // trimming and case-insensitive matching are needed for the one hit.
    const auto points = candidates("POINT", harbour, " pier 2 ");
    ASSERT_EQ(points.size(), 1u) << "a project's points are filtered here";
    EXPECT_EQ(points[0].title, QStringLiteral("Pier 2"));

    const auto users = candidates("USER", std::nullopt, "");
    ASSERT_FALSE(users.empty());
    EXPECT_TRUE(titles(users).contains(QStringLiteral("Olga Operator|operator@example.com · +1-555-0100")));
    for (const auto& u : users) {
        EXPECT_FALSE(u.id.isEmpty());
    }

    // The alarms sit on a point of the harbour project, which is why asking with that project
    // finds them. Their late time puts them ahead of older ones.
    sim.seedAlarms(
        QStringLiteral("ASSET"), QStringLiteral("a2000000-0000-4000-8000-000000000001"), 3, 1'900'000'000'000);
    const auto alarms = candidates("ALARM", harbour, "");
    ASSERT_GE(alarms.size(), 3u);
    EXPECT_EQ(alarms[0].title, QStringLiteral("Seeded alarm 1")) << "newest first, not sorted by title";
    EXPECT_TRUE(alarms[0].subtitle->startsWith(QStringLiteral("Major · ")));
    // Alarms are looked up within a project; without one the list is empty even though three were
    // just seeded.
    EXPECT_TRUE(candidates("ALARM", std::nullopt, "").empty());
}

TEST_F(WorkorderFlowTest, anAttachmentGoesIntoTheBodyWholeAndComesBackTheSame)
{
    // The size is 3 MiB and 7 bytes, so it ends on no round block border. The values run 7, 138,
    // 18 and so on and repeat after 251 bytes, a length that does not divide 1024; a lost or
    // swapped block would therefore shift the pattern and show in the final comparison. Zero bytes
    // occur as well.
    QByteArray bytes(3 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char((i * 131 + 7) % 251);
    }
    WorkorderCommentRequest comment;
    // The quotes need escaping in JSON, and the text looks like a marker for an attachment; it
    // must arrive as typed although a real attachment travels in the same body.
    comment.comment = QStringLiteral("\"wy-attachment-\" stays text");
    comment.attachment = WorkorderAttachmentRequest::fromBytes(QStringLiteral("scan.pdf"), bytes);
    runTask(workorders().addComment(QStringLiteral("WO-S002"), comment));
    const Json sent = lastOperationBody(QStringLiteral("QorWorkorder__addComment"));
    EXPECT_EQ(sent["id"], "WO-S002");
    EXPECT_EQ(sent["data"]["comment"], "\"wy-attachment-\" stays text");
    EXPECT_EQ(sent["data"]["attachment"]["fileName"], "scan.pdf");

    const WorkorderView detail = runTask(workorders().getWorkorderDetail(QStringLiteral("WO-S002")));
    // The new comment is expected as the last event. The reference points into detail, which has
    // to stay alive while it is used.
    const WorkorderEvent& last = detail.events.back();
    ASSERT_TRUE(last.hasAttachment());
    const auto file = runTask(workorders().downloadAttachment(QStringLiteral("WO-S002"), last.id));
    EXPECT_EQ(file.bytes, bytes);
}
