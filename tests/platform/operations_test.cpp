/*
 * Tests the operation calls of the platform and the services built on them: departments, work
 * orders, inbox and preferences. Tests with the fixture are signed in to a simulated platform and
 * check what was sent as well as what came back, often by reading the latest recorded request.
 * Plain tests feed the record readers and builders directly with odd input. Several tests change
 * the simulator's store in place or script its next reply, so their steps depend on the order in
 * which they stand.
 */
#include "sim_client_fixture.h"

#include "platform/nop_service.h"
#include "platform/ums_message_service.h"
#include "platform/user_preference_service.h"
#include "platform/workorder_service.h"

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::PlatformSim;
using platformsim::SimCall;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

const QString kProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");

// Shows order and depth in one list, because the picker text carries its level as leading blanks.
QStringList pickerTexts(const std::vector<NopDepartment>& departments)
{
    QStringList out;
    for (const NopDepartment& d : departments) {
        out << d.pickerText();
    }
    return out;
}

// Leaving out the parent id makes the department a root.
NopDepartment department(const char* id, const char* name, std::optional<QString> parentId = std::nullopt)
{
    NopDepartment d;
    d.id = QString::fromLatin1(id);
    d.name = QString::fromLatin1(name);
    d.parentId = std::move(parentId);
    return d;
}

} // namespace

// The sign-in's own requests are cleared, so a test sees only the requests it caused.
class OperationsTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        signIn();
        sim.clearRequests();
    }

    // An operation whose reply the test chooses.
    SimResponse& scriptedOperation(const QString& name)
    {
        // The handler reads the member each time it is called. Assigning to the returned reference
        // therefore changes the replies that follow without registering the operation again.
        sim.operation(name, [this](SimCall&, const Json&) { return scripted; });
        return scripted;
    }

    NopService& nop() { return client->getNopService(); }
    WorkorderService& workorders() { return client->getWorkorderService(); }

    SimResponse scripted;
};

TEST_F(OperationsTest, CallsPostTheirParametersAndUnwrapTheEnvelope)
{
    EXPECT_EQ(&nop(), &client->getNopService()) << "one service per client";
    SimResponse& reply = scriptedOperation(QStringLiteral("Test__op"));

    reply = PlatformSim::nopOk(Json::parse(R"({"a": 1})"));
    EXPECT_EQ(runTask(nop().call(QStringLiteral("/Test__op"), Json::object())), Json::parse(R"({"a": 1})"));
    // Null parameters are sent as an empty object, so both requests have the same body.
    EXPECT_EQ(runTask(nop().call(QStringLiteral("Test__op"), Json())), Json::parse(R"({"a": 1})"));
    const auto sent = sim.requestsTo(QStringLiteral("POST"), QStringLiteral("/r/Test__op"));
    ASSERT_EQ(sent.size(), 2u) << "a leading slash is dropped";
    EXPECT_EQ(sent[0].body, "{}");
    EXPECT_EQ(sent[1].body, "{}");
    EXPECT_FALSE(sent[0].header("X-Authorization").isEmpty());

    reply = SimResponse::raw(200, "OK", "[1, 2]");
    EXPECT_EQ(runTask(nop().call(QStringLiteral("Test__op"), Json::object())), Json::parse("[1,2]"))
        << "a reply text is parsed";
    reply = SimResponse::raw(200, "OK", "");
    // An empty body is a valid result and comes back as an empty JSON text, not as a failure.
    EXPECT_EQ(runTask(nop().call(QStringLiteral("Test__op"), Json::object())), Json(""));

    reply = SimResponse::raw(200, "OK", "<html>");
    EXPECT_EQ(
        expectFailure(nop().call(QStringLiteral("Test__op"), Json::object())).errorCode, ThingsBoardErrorCode::general)
        << "a reply that is not JSON fails the call";

    // The refusal is in the envelope: its text is trimmed, its status becomes the error's status,
    // and its code is kept as the cause.
    reply = PlatformSim::nopError(403, QStringLiteral("nop.err.denied"), QStringLiteral(" Not allowed "));
    const ThingsboardError refused = expectFailure(nop().call(QStringLiteral("Test__op"), Json::object()));
    EXPECT_EQ(refused.message, QStringLiteral("Not allowed"));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(*refused.cause, Json("nop.err.denied"));

    // Here the HTTP status itself is an error, unlike the refusal above that is read from the
    // envelope.
    reply = SimResponse::platformError(500, QStringLiteral("boom"), 2);
    EXPECT_EQ(expectFailure(nop().call(QStringLiteral("Test__op"), Json::object())).status, 500)
        << "HTTP failures pass through";
}

TEST(NopDepartmentTest, TreeOrderLevelsAndPickerTexts)
{
    // Siblings are ordered by name and not by input: "a" with id 3 comes before "b" with id 2.
    // Each level adds two blanks. Department 4 names a parent that is not in the list and is shown
    // as a root.
    const std::vector<NopDepartment> tree
        = buildDepartmentTreeList({department("1", "A"), department("2", "b", QStringLiteral("1")),
            department("3", "a", QStringLiteral("1")), department("4", "D", QStringLiteral("9"))});
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(pickerTexts(tree),
        (QStringList {QStringLiteral("A"), QStringLiteral("  a"), QStringLiteral("  b"), QStringLiteral("D")}));
    EXPECT_EQ(tree[1].id, QStringLiteral("3"));
    EXPECT_EQ(tree[3].parentId, QStringLiteral("9")) << "a root whose parent is not listed keeps its parent id";

    // Repeated ids (one its own parent's twin) end the walk instead of looping.
    const std::vector<NopDepartment> twins
        = buildDepartmentTreeList({department("1", "A"), department("1", "B", QStringLiteral("1"))});
    EXPECT_EQ(pickerTexts(twins), (QStringList {QStringLiteral("A"), QStringLiteral("  B")}));

    // Both readers accept this record but prefer different names: the owner reader takes "name",
    // the department reader "deptName". The numeric id becomes text and an empty parent id counts
    // as none.
    const Json owner = Json::parse(R"({"id": 12, "name": " Survey ", "deptName": "Other", "parentId": ""})");
    const NopDepartment fromOwner = NopDepartment::fromOwnerOrg(owner);
    EXPECT_EQ(fromOwner.id, QStringLiteral("12"));
    EXPECT_EQ(fromOwner.name, QStringLiteral("Survey"));
    EXPECT_FALSE(fromOwner.parentId.has_value());
    EXPECT_EQ(NopDepartment::fromJson(owner).name, QStringLiteral("Other"));
}

TEST_F(OperationsTest, DepartmentsOwnersAndAssignment)
{
    // The fixture: a root, a child, a grandchild with a numeric id, a department whose
    // parent is missing, a two-department cycle and one with a blank name.
    const std::vector<NopDepartment> tree = runTask(nop().getDepartments());
    // Field is the department with the missing parent and so stands as a root. The cycle and the
    // department with a blank name are left out, because neither can be reached or shown.
    EXPECT_EQ(pickerTexts(tree),
        (QStringList {QStringLiteral("Field"), QStringLiteral("Head office"), QStringLiteral("  Survey"),
            QStringLiteral("    Bridges")}));
    EXPECT_EQ(tree[3].id, QStringLiteral("3"));
    EXPECT_EQ(sim.requests().back().body, R"({"query":{"offset":0,"limit":500}})");

    const std::optional<NopDepartment> owner = runTask(nop().getEntityOwnerDepartment(AssetId(kProject)));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->name, QStringLiteral("Survey"));
    // The owner of an asset is read from the asset's info request and not through an operation
    // call.
    EXPECT_EQ(sim.requests().back().path, QStringLiteral("/api/asset/info/") + kProject);
    EXPECT_FALSE(runTask(nop().getEntityOwnerDepartment(DeviceId(kDevice))).has_value()) << "no owner";

    sim.clearRequests();
    // The id is a usable one, so it is the entity type alone that gives the empty result.
    EXPECT_FALSE(runTask(nop().getEntityOwnerDepartment(AlarmId(kDevice))).has_value());
    EXPECT_TRUE(sim.requests().empty()) << "other entity types ask nothing";

    // An owner record without an id cannot be assigned or compared, so it is treated as no owner
    // even though it has a name.
    sim.store().nop()["ownerOrgs"]["DEVICE:" + kDevice.toStdString()] = Json::parse(R"({"name": "No id"})");
    EXPECT_FALSE(runTask(nop().getEntityOwnerDepartment(DeviceId(kDevice))).has_value());

    runTask(nop().assignEntitiesToDepartment({kDevice}, EntityType::DEVICE, QStringLiteral("3")));
    EXPECT_EQ(sim.requests().back().body,
        R"({"tbEntityType":"DEVICE","targetDeptId":"3","tbEntityIds":[")" + kDevice.toUtf8() + R"("]})");
    // Reads the owner back after the assignment to id 3, which is Bridges in the fixture. This
    // shows that the call changed the store and not just that it was accepted.
    EXPECT_EQ(runTask(nop().getEntityOwnerDepartment(DeviceId(kDevice)))->name, QStringLiteral("Bridges"));
    EXPECT_EQ(
        expectFailure(nop().assignEntitiesToDepartment({kDevice}, EntityType::DEVICE, QStringLiteral("99"))).message,
        QStringLiteral("Department not found"));

    // Malformed data gives an empty list, not a failure.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/NopAuthDept__findPage"),
        PlatformSim::nopOk(Json::parse(R"({"items": "none"})")));
    EXPECT_TRUE(runTask(nop().getDepartments()).empty());
}

TEST(NopPageDataTest, ItemsAndTotalAreReadLeniently)
{
    // Returns each item unchanged, so the results show only what the page reader itself does.
    const auto read = [](const char* text) {
        return NopPageData<Json>::fromJson(Json::parse(text), [](const Json& item) { return item; });
    };
    // The items may be called "list" and the total "count", and the total may be a text. The item
    // 2 is dropped because it is no object.
    const auto a = read(R"({"list": [{"x": 1}, 2], "count": "7"})");
    EXPECT_EQ(a.items.size(), 1u);
    EXPECT_EQ(a.total, 7);
    // An empty "items" list is still a list, so "data" is not looked at. In the next case "items"
    // is null and "data" is used instead.
    const auto b = read(R"({"items": [], "data": [{"x": 1}]})");
    EXPECT_TRUE(b.items.empty());
    EXPECT_EQ(b.total, 0);
    // The offset 2.9 is cut to 2, not rounded.
    const auto c = read(R"({"items": null, "data": [{"x": 1}, {"y": 2}], "total": "many", "offset": 2.9})");
    EXPECT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.total, 2) << "an unreadable total counts the items";
    EXPECT_EQ(c.offset, 2);
    // An object in place of the list gives no items, but the total is still read, with its blanks
    // and plus sign.
    EXPECT_EQ(read(R"({"items": {"a": 1}, "total": " +3 "})").total, 3);
}

TEST(WorkorderQueryTest, FiltersFollowTheArguments)
{
    // Checks the offset, page size and order on each call, so the cases below only need to compare
    // the filter. Without conditions there must be no filter field at all, which is returned as
    // "none".
    const auto filterOf = [](std::optional<QString> search, std::optional<QString> status,
                              std::optional<QStringList> statuses, std::optional<QString> type) {
        const Json query = WorkorderService::buildFindQuery(search, 40, status, statuses, type);
        EXPECT_EQ(query["offset"], 40);
        EXPECT_EQ(query["limit"], 20);
        EXPECT_EQ(dumpJson(query["orderBy"]), R"([{"name":"createTime","desc":true}])");
        return query.contains("filter") ? dumpJson(query["filter"]) : std::string("none");
    };
    EXPECT_EQ(filterOf(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "none");
    // Blank texts and an empty list count as not given, so an untouched search form does not
    // narrow the result.
    EXPECT_EQ(filterOf(QStringLiteral("  "), QStringLiteral(""), QStringList {}, QStringLiteral(" ")), "none");
    EXPECT_EQ(filterOf(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("GENERAL")),
        R"({"$type":"eq","name":"workorderType","value":"GENERAL"})");
    // The search text is sent with its blanks; they matter only for deciding whether it is empty.
    // It is looked for in three fields, joined by "or", and this group is joined to the status by
    // "and".
    EXPECT_EQ(filterOf(QStringLiteral(" pier "), QStringLiteral("OPEN"), std::nullopt, std::nullopt),
        R"({"$type":"and","$body":[{"$type":"or","$body":[)"
        R"({"$type":"contains","name":"title","value":" pier "},)"
        R"({"$type":"contains","name":"description","value":" pier "},)"
        R"({"$type":"contains","name":"id","value":" pier "}]},)"
        R"({"$type":"eq","name":"status","value":"OPEN"}]})");
    EXPECT_EQ(filterOf(std::nullopt, QStringLiteral("CLOSED"),
                  QStringList {QStringLiteral(" "), QStringLiteral("OPEN")}, std::nullopt),
        R"({"$type":"eq","name":"status","value":"OPEN"})")
        << "one real status stands alone and the single status is ignored";
    EXPECT_EQ(filterOf(std::nullopt, QStringLiteral("CLOSED"), QStringList {QStringLiteral(""), QStringLiteral(" ")},
                  std::nullopt),
        R"({"$type":"eq","name":"status","value":"CLOSED"})")
        << "blank statuses fall back to the single status";
    // Several statuses become an "or" group inside the outer "and". With one status or one
    // condition the group is left out, as the cases above show.
    EXPECT_EQ(filterOf(std::nullopt, std::nullopt, QStringList {QStringLiteral("OPEN"), QStringLiteral("PROCESSING")},
                  QStringLiteral("GENERAL")),
        R"({"$type":"and","$body":[{"$type":"or","$body":[{"$type":"eq","name":"status","value":"OPEN"},)"
        R"({"$type":"eq","name":"status","value":"PROCESSING"}]},)"
        R"({"$type":"eq","name":"workorderType","value":"GENERAL"}]})");
}

TEST(WorkorderRecordsTest, ReadersAreLenient)
{
    // A number as id becomes text, the creator may be wrapped in nested ids, and a missing status
    // is read as OPEN. The time 1735689600000.9 loses its fraction, and a time given as text is
    // taken as local time.
    const Workorder bare
        = Workorder::fromJson(Json::parse(R"({"id": 17, "title": " T ", "createdBy": {"id": {"id": "u1"}},
        "createTime": 1735689600000.9, "closedTime": "2025-01-02 03:04:05", "description": null})"));
    EXPECT_EQ(bare.id, QStringLiteral("17"));
    EXPECT_EQ(bare.title, QStringLiteral("T"));
    EXPECT_EQ(bare.status, QStringLiteral("OPEN"));
    EXPECT_EQ(bare.createdBy, QStringLiteral("u1"));
    EXPECT_EQ(bare.createTime->toMSecsSinceEpoch(), 1735689600000);
    EXPECT_EQ(*bare.closedTime, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    // A text that is no time leaves the field empty, but a number beyond the range throws. This is
    // the one kind of input these lenient readers refuse.
    EXPECT_FALSE(Workorder::fromJson(Json::parse(R"({"createTime": "soon"})")).createTime.has_value());
    EXPECT_THROW(Workorder::fromJson(Json::parse(R"({"createTime": 1e300})")), JsonReadError);

    // The number 5 among the assignees is dropped. The second person has a blank display name and
    // an empty email, so the label falls back to the user id. "refs" is a text and gives an empty
    // list.
    const WorkorderView detail = WorkorderView::fromJson(Json::parse(R"({"id": "W1", "title": "Flat",
        "assignees": [{"mobile": "+1", "name": "Ann"}, 5, {"userId": "u9", "displayName": " ", "email": ""}],
        "refs": "none"})"));
    EXPECT_EQ(detail.workorder.id, QStringLiteral("W1")) << "a reply without \"workorder\" is the work order";
    ASSERT_EQ(detail.assignees.size(), 2u);
    EXPECT_EQ(detail.assignees[0].label(), QStringLiteral("Ann"));
    EXPECT_EQ(detail.assignees[0].phone, QStringLiteral("+1"));
    EXPECT_EQ(detail.assignees[1].label(), QStringLiteral("u9"));
    EXPECT_TRUE(detail.refs.empty());

    // The fields may sit inside "event", and a comment found there wins over the one in the
    // details. The details arrive here as JSON inside a text; the next case gives them as an
    // object.
    const WorkorderEvent wrapped
        = WorkorderEvent::fromJson(Json::parse(R"({"event": {"id": "e1", "eventType": "COMMENT",
        "comment": "from the event"}, "detailJson": "{\"comment\": \"ignored\"}"})"));
    EXPECT_EQ(wrapped.id, QStringLiteral("e1"));
    EXPECT_EQ(wrapped.comment, QStringLiteral("from the event"));
    EXPECT_FALSE(wrapped.hasAttachment());
    const WorkorderEvent withFile = WorkorderEvent::fromJson(Json::parse(R"({"id": "e2",
        "detailJson": {"comment": "from the details", "attachment": {"attachmentId": "", "fileName": "a.jpg"},
                       "targetUser": {"userId": "u3"}}})"));
    EXPECT_EQ(withFile.comment, QStringLiteral("from the details"));
    // A file name is enough to count as an attachment, although the attachment id is empty.
    EXPECT_TRUE(withFile.hasAttachment());
    EXPECT_EQ(withFile.targetUser->userId, QStringLiteral("u3"));

    // A change request leaves out what is not set, so it touches only the title. The create
    // request below does the opposite and writes unset fields as null.
    WorkorderUpdateRequest update;
    update.title = QStringLiteral("New");
    EXPECT_EQ(dumpJson(update.toJson()), R"({"title":"New"})");
    WorkorderCreateRequest create;
    create.title = QStringLiteral("T");
    EXPECT_EQ(dumpJson(create.toJson()), R"({"workorderType":null,"title":"T","description":null})");
    EXPECT_EQ(dumpJson(WorkorderCommentRequest {}.toJson()), "{}");
}

TEST_F(OperationsTest, WorkOrdersAreListedReadAndChanged)
{
    // Leaves out CLOSED, so two orders match in the fixture. The order created further down is
    // closed on the way and does not affect this count, which is taken before.
    const QStringList open {QStringLiteral("OPEN"), QStringLiteral("PROCESSING"), QStringLiteral("WAIT_ACCEPTANCE")};
    const NopPageData<WorkorderView> page = runTask(workorders().findWorkorders(std::nullopt, 0, std::nullopt, open));
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.total, 2);
    const WorkorderView& first = page.items[0];
    EXPECT_EQ(first.workorder.id, QStringLiteral("WO-1001"));
    EXPECT_EQ(first.workorder.createdBy, QStringLiteral("6a000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(first.creator->label(), QStringLiteral("Olga Operator"));
    ASSERT_EQ(first.events.size(), 3u);
    EXPECT_TRUE(first.events[1].hasAttachment());
    EXPECT_EQ(first.events[1].actor->label(), QStringLiteral("viewer"));
    // The order's time was given as text and is compared as local time.
    EXPECT_EQ(page.items[1].workorder.createTime, QDateTime(QDate(2024, 12, 20), QTime(9, 30)));

    EXPECT_EQ(runTask(workorders().findWorkorders(QStringLiteral("camera"), 0)).items.size(), 1u);

    WorkorderCreateRequest create;
    create.title = QStringLiteral("Replace battery");
    create.description = QStringLiteral("Pier 2 camera");
    create.workorderType = QStringLiteral("DEVICE_MAINTENANCE");
    // This reference is the one that remains after the assignee is removed, which the checks at
    // the end rely on.
    create.refs.push_back({QStringLiteral("RELATED"), QStringLiteral("DEVICE"), kDevice});
    const Workorder created = runTask(workorders().createWorkorder(create));
    EXPECT_EQ(created.status, QStringLiteral("OPEN"));
    const QString id = created.id;

    WorkorderUpdateRequest update;
    update.title = QStringLiteral("Replace battery now");
    EXPECT_EQ(runTask(workorders().updateWorkorder(id, update)).title, QStringLiteral("Replace battery now"));
    EXPECT_EQ(runTask(workorders().setStatus(id, {QStringLiteral("CLOSED")})).status, QStringLiteral("CLOSED"));
    // An unknown status is refused by the platform with its own text, and the order stays CLOSED.
    EXPECT_EQ(expectFailure(workorders().setStatus(id, {QStringLiteral("LOST")})).message,
        QStringLiteral("Unknown status LOST"));

    WorkorderCommentRequest comment;
    comment.comment = QStringLiteral("Done");
    comment.attachment = WorkorderAttachmentRequest::fromBytes(QStringLiteral("report.txt"), QByteArray("all good"));
    runTask(workorders().addComment(id, comment));
    // Has to follow the comment directly, since it reads the latest request. The expected text is
    // the Base64 form of "all good".
    EXPECT_EQ(sim.requests().back().json()["data"]["attachment"]["contentBase64"], "YWxsIGdvb2Q=");
    runTask(workorders().applyRefAction(id,
        {QStringLiteral("ADD"), QStringLiteral("ASSIGNEE"), QStringLiteral("USER"),
            QStringLiteral("6a000000-0000-4000-8000-000000000002")}));

    const WorkorderView view = runTask(workorders().getWorkorderDetail(id));
    EXPECT_EQ(view.workorder.title, QStringLiteral("Replace battery now"));
    ASSERT_EQ(view.assignees.size(), 1u);
    EXPECT_EQ(view.assignees[0].email, QStringLiteral("viewer@example.com"));
    // The new assignee is a reference too, after the related entity given at creation.
    ASSERT_EQ(view.refs.size(), 2u);
    EXPECT_EQ(view.refs[1].refRole, QStringLiteral("ASSIGNEE"));
    EXPECT_EQ(view.refs[1].entityId, QStringLiteral("6a000000-0000-4000-8000-000000000002"));
    // Assigning the user added an event after the comment, so the comment is the last but one.
    const WorkorderEvent& commented = view.events[view.events.size() - 2];
    EXPECT_EQ(commented.comment, QStringLiteral("Done"));
    ASSERT_TRUE(commented.hasAttachment());
    // The file is found through the order and the id of the comment's event, not through an id of
    // its own.
    const WorkorderAttachmentFile file = runTask(workorders().downloadAttachment(id, commented.id));
    EXPECT_EQ(file.bytes, "all good");
    EXPECT_EQ(file.fileName, QStringLiteral("report.txt"));

    // Must name the same role, type and id as the ADD above. The reference disappears together
    // with the assignee, and the related device stays.
    runTask(workorders().applyRefAction(id,
        {QStringLiteral("REMOVE"), QStringLiteral("ASSIGNEE"), QStringLiteral("USER"),
            QStringLiteral("6a000000-0000-4000-8000-000000000002")}));
    const WorkorderView unassigned = runTask(workorders().getWorkorderDetail(id));
    EXPECT_TRUE(unassigned.assignees.empty());
    ASSERT_EQ(unassigned.refs.size(), 1u);
    EXPECT_EQ(unassigned.refs[0].refRole, QStringLiteral("RELATED"));

    // The keyword is trimmed before it is sent, unlike the search text of the work order query.
    const NopPageData<WorkorderUserInfo> users = runTask(workorders().findDeptUsers(QStringLiteral(" viewer ")));
    ASSERT_EQ(users.items.size(), 1u);
    EXPECT_EQ(sim.requests().back().body, R"({"pageNo":1,"pageSize":20,"keyword":"viewer"})");

    runTask(workorders().deleteWorkorder(id));
    // Reading the deleted order fails with the platform's text instead of returning an empty
    // record.
    EXPECT_EQ(expectFailure(workorders().getWorkorderDetail(id)).message, QStringLiteral("Work order not found"));
}

TEST_F(OperationsTest, AttachmentDownloadsAreBoundedAndCarryNoCredentials)
{
    // Repeats the same download, so each step below changes only the stored file, the limits or
    // the next reply.
    const auto download
        = [this] { return workorders().downloadAttachment(QStringLiteral("WO-1001"), QStringLiteral("ev-2")); };
    const WorkorderAttachmentFile file = runTask(download());
    EXPECT_EQ(file.bytes, "demo photo bytes");
    EXPECT_EQ(file.fileName, QStringLiteral("pier-1.jpg"));
    const auto fetched = sim.requestsTo(QStringLiteral("GET"), QStringLiteral("/files/f1"));
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched[0].hasHeader("X-Authorization")) << "no platform credentials on a download";

    // A reference into the simulator's store; what is written here is used by the next download.
    Json& stored = sim.store().nop()["files"]["f1"];
    stored["fileName"] = "../../evil.sh";
    // The name is held by both the file record and the event, so both are changed and the result
    // does not depend on which one is read.
    sim.store().nop()["workorders"][0]["events"][1]["detailJson"]["attachment"]["fileName"] = "../../evil.sh";
    // Each slash becomes an underscore, which leaves a single file name that cannot lead to
    // another folder. The dots may stay.
    EXPECT_EQ(runTask(download()).fileName, QStringLiteral(".._.._evil.sh")) << "an unsafe name is sanitised";
    // Each unsuitable character is replaced by one underscore: "what?*.pdf" becomes "what__.pdf".
    // This includes the invisible characters that change the direction of writing, while ordinary
    // blanks are kept.
    const struct {
        const char* name;
        QString saved;
    } names[] = {
        {"what?*.pdf", QStringLiteral("what__.pdf")},
        {"\"plan\" <v2> | final.pdf", QStringLiteral("_plan_ _v2_ _ final.pdf")},
        {"evil\u202Efdp.exe", QStringLiteral("evil_fdp.exe")}, // shown as "evilexe.pdf"
        {"\u2067report\u2069.pdf", QStringLiteral("_report_.pdf")},
    };
    for (const auto& n : names) {
        stored["fileName"] = n.name;
        sim.store().nop()["workorders"][0]["events"][1]["detailJson"]["attachment"]["fileName"] = n.name;
        EXPECT_EQ(runTask(download()).fileName, n.saved) << n.name;
    }

    sim.clearRequests();
    // None of these is a complete http or https address. Each must be refused as an invalid
    // argument before a request goes out, which the empty list of GET requests confirms after the
    // loop.
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/f1", "/files/f1", "data:text/plain,hi"}) {
        SCOPED_TRACE(address);
        stored["downloadUrl"] = address;
        EXPECT_EQ(expectFailure(download()).errorCode, ThingsBoardErrorCode::invalidArguments);
    }
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("GET"), QStringLiteral("*")).empty()) << "nothing was fetched";
    // Without the scripted address the simulator's ordinary one applies again, which the remaining
    // downloads need.
    stored.erase("downloadUrl");

    DownloadLimits limits = workorders().downloadLimits();
    EXPECT_EQ(limits.maxBytes, 200LL * 1024 * 1024);
    // The stored file has 16 bytes, so a limit of 8 makes an ordinary download too large.
    limits.maxBytes = 8;
    workorders().setDownloadLimits(limits);
    EXPECT_TRUE(expectFailure(download()).message->contains(QStringLiteral("larger than 8 bytes")));

    // The size limit is raised above the file's 16 bytes first, so the pause is the only reason
    // left to fail. The reply comes after 1500 ms, well beyond the 200 ms allowed.
    limits.maxBytes = 1024;
    limits.stallTimeout = std::chrono::milliseconds(200);
    workorders().setDownloadLimits(limits);
    sim.delayNext(QStringLiteral("GET"), QStringLiteral("/files/f1"), 1500);
    EXPECT_TRUE(expectFailure(download()).message->contains(QStringLiteral("stalled")));

    // Replaces the delayed reply with an immediate refusal, whose HTTP status must reach the
    // caller.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/files/f1"), SimResponse::raw(410, "Gone", "expired"));
    EXPECT_EQ(expectFailure(download()).status, 410);
}

TEST(InboxRecordsTest, ItemsAndPagesAreReadLeniently)
{
    const auto item = [](const char* text) { return UmsInboxItem::fromJson(Json::parse(text)); };
    // A null inbox id counts as missing and the plain id takes its place, converted to text.
    EXPECT_EQ(item(R"({"id": 5, "inboxId": null})").inboxId, QStringLiteral("5"));
    // Both this date in UTC and the digits in the next case stand for the same moment,
    // 1735689600000 milliseconds. Text that is neither gives 0 and not an error.
    EXPECT_EQ(item(R"({"createdAt": "2025-01-01T00:00:00Z"})").createdAt, 1735689600000);
    EXPECT_EQ(item(R"({"createdAt": " 1735689600000 "})").createdAt, 1735689600000);
    EXPECT_EQ(item(R"({"createdAt": "yesterday"})").createdAt, 0);
    // The older spelling of the field is not needed for the value: "createdTime" is used when
    // "createdAt" is missing, and the fraction is dropped.
    EXPECT_EQ(item(R"({"createdTime": 12.7})").createdAt, 12);
    EXPECT_EQ(item(R"({"title": null, "level": 3})").title, QString());
    for (const char* yes :
        {R"({"readFlag": 1})", R"({"readFlag": "1"})", R"({"readFlag": "TRUE"})", R"({"readFlag": true})"}) {
        EXPECT_TRUE(item(yes).readFlag) << yes;
    }
    EXPECT_FALSE(item(R"({"readFlag": "no"})").readFlag);

    EXPECT_EQ(UmsInboxPage::fromJson(Json::parse("[1]")), UmsInboxPage {});
    // Entries without an id cannot be marked as read later, so the second is dropped, as is the
    // number 7. "hasMore" is accepted as text.
    const UmsInboxPage page = UmsInboxPage::fromJson(
        Json::parse(R"({"items": [{"inboxId": "a"}, {"title": "no id"}, 7], "hasMore": "true"})"));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_TRUE(page.hasMore);
}

TEST_F(OperationsTest, InboxAndPreferences)
{
    NopService& calls = nop();
    // Both this service and the preferences below work through the client's one NopService and so
    // use its sign-in.
    UmsMessageService inbox(calls);
    // The counts that follow build on each other. Two of the three messages are unread; marking m1
    // leaves one, marking all changes that one, and then none is left.
    const UmsInboxPage all = runTask(inbox.getMyInbox(0, false));
    ASSERT_EQ(all.items.size(), 3u);
    EXPECT_EQ(all.items[2].inboxId, QStringLiteral("m3"));
    EXPECT_TRUE(all.items[1].readFlag);
    EXPECT_EQ(sim.requests().back().body, R"({"offset":0,"limit":10,"unreadOnly":false})");
    EXPECT_EQ(runTask(inbox.getMyInbox(0, true)).items.size(), 2u);
    EXPECT_EQ(runTask(inbox.getUnreadCount()), 2);
    EXPECT_EQ(sim.requests().back().body, "{}");
    EXPECT_TRUE(runTask(inbox.markRead(QStringLiteral("m1"))));
    // An unknown id is answered with false and not with a failure.
    EXPECT_FALSE(runTask(inbox.markRead(QStringLiteral("missing"))));
    EXPECT_EQ(runTask(inbox.markAllRead()), 1);
    EXPECT_EQ(runTask(inbox.getUnreadCount()), 0);

    // The scripted reply gives the count as text. When the field is missing, as in the next reply,
    // the count is 0.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__getInboxConnectInfo"),
        PlatformSim::nopOk(Json::parse(R"({"unreadCount": "5"})")));
    EXPECT_EQ(runTask(inbox.getUnreadCount()), 5);
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__getInboxConnectInfo"),
        PlatformSim::nopOk(Json::parse(R"({"other": 1})")));
    EXPECT_EQ(runTask(inbox.getUnreadCount()), 0);

    UserPreferenceService preferences(calls);
    // Expects a dashboard entry in the fixture; the chart entry is added and removed here, so the
    // stored preferences end as they began.
    EXPECT_EQ(runTask(preferences.getMyPreferences())["dashboard"]["columns"], 2);
    runTask(preferences.putMyPreference(QStringLiteral("chart"), Json::parse(R"({"window": "12h"})")));
    EXPECT_EQ(sim.requests().back().body, R"({"key":"chart","value":{"window":"12h"}})");
    EXPECT_TRUE(runTask(preferences.deleteMyPreference(QStringLiteral("chart"))));
    EXPECT_FALSE(runTask(preferences.getMyPreferences()).contains("chart"));

    // The operation may answer with a number, a text or a boolean. The integer 1 and " TRUE " mean
    // deleted, while null and 0 do not. The number 1.0 does not count either, because only an
    // integer is accepted.
    const struct {
        Json data;
        bool deleted;
    } answers[] = {{Json(1), true}, {Json(nullptr), false}, {Json(" TRUE "), true}, {Json(0), false},
        {Json(false), false}, {Json(1.0), false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(dumpJson(a.data));
        sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUserPreference__qor_deleteMyPreference"),
            PlatformSim::nopOk(a.data));
        EXPECT_EQ(runTask(preferences.deleteMyPreference(QStringLiteral("x"))), a.deleted);
    }
    // Preferences are looked up by key, so a reply that is an array is replaced by an empty
    // object.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/r/QorUserPreference__qor_getMyPreferences"),
        PlatformSim::nopOk(Json::parse("[1]")));
    EXPECT_EQ(runTask(preferences.getMyPreferences()), Json::object());
}
