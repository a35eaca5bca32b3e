// The work-order area's rules without a display: labels, sizes, selections and the
// attachment check; the list's filter and paging; rights and offered statuses; the
// editor's requests; events and downloaded attachments; which references open.
#include "app/l10n/app_l10n.h"
#include "platform/user.h"
#include "platform/workorder.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

const AppL10n& en()
{
    return AppL10n::of(Language::en_US);
}

// The display name is set only when a name is given, so person("helper") describes a user known by
// id alone.
WorkorderUserInfo person(const QString& id, const QString& name = {})
{
    WorkorderUserInfo u;
    u.userId = id;
    if (!name.isEmpty()) {
        u.displayName = name;
    }
    return u;
}

// The parsed JSON is the same for every user, and the id and roles are overwritten afterwards.
// Differences in rights between two test users therefore come only from the arguments.
User userWith(const QString& id, QStringList roles)
{
    User u = User::fromJson(Json {{"email", "a@example.com"}, {"authority", "CUSTOMER_USER"}});
    u.userId = id;
    u.roles = std::move(roles);
    return u;
}

// The attachment stays unset here; a test that needs one assigns it on the returned event.
WorkorderEvent event(const QString& id, const QString& type)
{
    WorkorderEvent e;
    e.id = id;
    e.eventType = type;
    return e;
}

} // namespace

// The last two rows have no table entry, so the label functions hand the code back unchanged.
// Lookup is case-sensitive: "open" is not taken for "OPEN".
TEST(WorkorderLabels, tablesInEveryLanguageAndUnknownCodesStayAsGiven)
{
    // The five label functions share one signature, so a function pointer per row lets a single
    // loop cover them all.
    struct Case {
        QString (*label)(const AppL10n&, const QString&);
        const char* code;
        const char* english;
    };
    const Case cases[] = {
        {workorderTypeLabel, "ALARM_PROCESSING", "Alarm processing"},
        {workorderTypeLabel, "INSTALLATION_DEBUGGING", "Installation debugging"},
        {workorderStatusLabel, "WAIT_ACCEPTANCE", "Awaiting Acceptance"},
        {workorderStatusLabel, "CLOSED", "Closed"},
        {workorderEntityTypeLabel, "POINT", "Monitoring Point"},
        {workorderRefRoleLabel, "RELATED", "Related Entity"},
        {workorderEventTypeLabel, "UPDATE", "Edit Work Order"},
        {workorderEventTypeLabel, "ASSIGN", "Add Assignee"},
        {workorderStatusLabel, "open", "open"},
        {workorderEntityTypeLabel, "GATEWAY", "GATEWAY"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label(en(), QString::fromLatin1(c.code)), QString::fromLatin1(c.english)) << c.code;
    }
    // These two stand outside the table because its loop uses the English texts and reads them
    // with fromLatin1, which cannot carry Chinese or Cyrillic characters.
    EXPECT_EQ(
        workorderStatusLabel(AppL10n::of(Language::zh_CN), QStringLiteral("PROCESSING")), QStringLiteral("处理中"));
    EXPECT_EQ(workorderTypeLabel(AppL10n::of(Language::ru_RU), QStringLiteral("GENERAL")), QStringLiteral("Общая"));
}

TEST(WorkorderLabels, fileSizes)
{
    // Units step by 1024, and everything above plain bytes gets one decimal, so 1536 / 1024 gives
    // "1.5 KB". The unit is picked from the byte count before rounding: 1048575 is still below
    // 1048576, stays in KB, and its 1023.999 rounds up to "1024.0 KB".
    const std::pair<std::int64_t, const char*> cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {209715200, "200.0 MB"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatWorkorderFileSize(bytes), QString::fromLatin1(text)) << bytes;
    }
}

TEST(WorkorderLabels, attachmentTypesAndSize)
{
    // Pins the length of the list, so adding or removing an accepted extension must change this
    // number too.
    EXPECT_EQ(workorderAttachmentExtensions().size(), 23);
    struct Case {
        const char* name;
        std::int64_t size;
        AttachmentCheck expected;
    };
    // Only the part after the last dot counts, without regard to case: "archive.pdf.exe" is judged
    // as exe, and "notes." has nothing to judge. The size limit is inclusive. The type is checked
    // before the size, so "big.exe", wrong on both counts, reports unsupportedType.
    const Case cases[] = {
        {"report.PDF", 10, AttachmentCheck::accepted},
        {"clip.mkv", kWorkorderAttachmentMaxBytes, AttachmentCheck::accepted},
        {"clip.mkv", kWorkorderAttachmentMaxBytes + 1, AttachmentCheck::tooLarge},
        {"README", 10, AttachmentCheck::unsupportedType},
        {"run.exe", 10, AttachmentCheck::unsupportedType},
        {"archive.pdf.exe", 10, AttachmentCheck::unsupportedType},
        {"notes.", 10, AttachmentCheck::unsupportedType},
        {"big.exe", kWorkorderAttachmentMaxBytes + 1, AttachmentCheck::unsupportedType},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkWorkorderAttachment(QString::fromLatin1(c.name), c.size), c.expected) << c.name;
    }
}

TEST(WorkorderLabels, selectionsAndTheirNormalisation)
{
    // An id that is blank after trimming yields no selection at all, so callers must test the
    // result before using it.
    EXPECT_FALSE(workorderRefSelectionFrom(QStringLiteral("   "), QStringLiteral("PROJECT"), QStringLiteral("A")));
    const auto untitled
        = workorderRefSelectionFrom(QStringLiteral(" p1 "), QStringLiteral("PROJECT"), QStringLiteral(" "));
    ASSERT_TRUE(untitled);
    // Id and title are both trimmed, and a blank title is replaced by the id, which leaves every
    // selection with something to show.
    EXPECT_EQ(untitled->id, QStringLiteral("p1"));
    EXPECT_EQ(untitled->title, QStringLiteral("p1"));
    const auto same = workorderRefSelectionFrom(
        QStringLiteral("p2"), QStringLiteral("PROJECT"), QStringLiteral("Dam"), QStringLiteral(" Dam "));
    ASSERT_TRUE(same);
    // A subtitle that equals the title once trimmed is dropped, as it would only repeat the same
    // text.
    EXPECT_FALSE(same->subtitle);

    // The optional is passed on without unwrapping because normaliseRefCandidates takes rows that
    // may have failed to become a selection.
    auto row = [](const char* id, const char* title) {
        return workorderRefSelectionFrom(QString::fromLatin1(id), QStringLiteral("DEVICE"), QString::fromLatin1(title));
    };
    // Of these six, the empty row, the second "2" and the excluded "9" drop out, leaving beta (2),
    // Alpha (3) and alpha (1). Letter case does not separate the two alphas from each other ahead
    // of beta, and "1" comes before "3" although it arrived later, so ties are not left in input
    // order.
    const std::vector<std::optional<WorkorderRefSelection>> rows {
        row("2", "beta"), std::nullopt, row("3", "Alpha"), row("1", "alpha"), row("2", "other"), row("9", "excluded")};
    const auto sorted = normaliseRefCandidates(QStringLiteral("DEVICE"), rows, {QStringLiteral("9")});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, QStringLiteral("1"));
    EXPECT_EQ(sorted[1].id, QStringLiteral("3"));
    EXPECT_EQ(sorted[2].id, QStringLiteral("2"));
    EXPECT_EQ(sorted[2].title, QStringLiteral("beta")) << "the first row of an id wins";

    // The type argument alone switches sorting off; the rows themselves are still DEVICE
    // selections. With nothing excluded, ids 2, 3, 1 and 9 remain in input order, and only the
    // empty row and the duplicate are gone.
    const auto alarms = normaliseRefCandidates(QStringLiteral("ALARM"), rows, {});
    ASSERT_EQ(alarms.size(), 4u);
    EXPECT_EQ(alarms[0].id, QStringLiteral("2")) << "alarms keep the platform's newest-first order";
}

TEST(WorkorderList, statusFilterBecomesTheQueryFilter)
{
    // Runs a filter choice through the same two steps as a request: workorderStatusArgs splits it
    // into a single status or a list, and buildFindQuery turns that into JSON. The contains check
    // is needed because operator[] on a const Json must not be used with a missing key. A query
    // without a filter comes back as null.
    auto filterOf = [](std::optional<QString> statusFilter, std::optional<QString> type, QString search) {
        const WorkorderStatusArgs args = workorderStatusArgs(statusFilter);
        const Json query = WorkorderService::buildFindQuery(search, 0, args.status, args.statuses, type);
        return query.contains("filter") ? query["filter"] : Json();
    };
    // The unclosed choice is no status of its own but expands to three alternatives. As the only
    // condition it is not wrapped in an "and".
    EXPECT_EQ(filterOf(kUnclosedFilter, std::nullopt, {}),
        Json::parse(R"({"$type":"or","$body":[{"$type":"eq","name":"status","value":"OPEN"},
            {"$type":"eq","name":"status","value":"PROCESSING"},
            {"$type":"eq","name":"status","value":"WAIT_ACCEPTANCE"}]})"));
    EXPECT_TRUE(filterOf(workorderFilterValue(QString()), workorderFilterValue(QString()), {}).is_null());
    const auto search = changedSearchText(QStringLiteral("  pier "), QString());
    ASSERT_TRUE(search);
    // JSON arrays compare in order, so this also fixes the sequence of conditions: search text,
    // then status, then type. The search text arrives trimmed from changedSearchText and is looked
    // for in title, description and id.
    EXPECT_EQ(
        filterOf(QStringLiteral("CLOSED"), QStringLiteral("GENERAL"), *search), Json::parse(R"({"$type":"and","$body":[
            {"$type":"or","$body":[{"$type":"contains","name":"title","value":"pier"},
                {"$type":"contains","name":"description","value":"pier"},
                {"$type":"contains","name":"id","value":"pier"}]},
            {"$type":"eq","name":"status","value":"CLOSED"},
            {"$type":"eq","name":"workorderType","value":"GENERAL"}]})"));
}

TEST(WorkorderList, pagingSearchUserTextsAndDeleteRight)
{
    // The new text is trimmed before it is compared with the current one, so added spaces alone
    // give no value.
    EXPECT_FALSE(changedSearchText(QStringLiteral(" pier  "), QStringLiteral("pier"))) << "no request";
    // An optional holding an empty string differs from an empty optional: the first means the
    // search was cleared and must run again, the second that nothing changed.
    EXPECT_EQ(changedSearchText(QString(), QStringLiteral("pier")), QString()) << "the clear button reloads";

    // Pages count from zero and hold 20 rows. Page 0 covers 20 of 21, so one more follows, while
    // page 1 ends exactly at 40 and has no next page.
    EXPECT_FALSE(workorderListHasNext(0, 20));
    EXPECT_TRUE(workorderListHasNext(0, 21));
    EXPECT_FALSE(workorderListHasNext(1, 40));

    // The person with neither id nor name leaves no gap and no doubled separator in the joined
    // text.
    EXPECT_EQ(workorderUserLabels({person(QStringLiteral("u1"), QStringLiteral("Ann")), person(QString()),
                  person(QStringLiteral("u2"), QStringLiteral("Bo"))}),
        QStringLiteral("Ann、Bo"));

    struct Case {
        QStringList roles;
        bool admin;
        bool manager;
    };
    // Roles match after trimming and without regard to case. Both administrator rows also count as
    // manager, while the region role is manager only.
    const Case cases[] = {
        {{QStringLiteral("  QOR-Platform-Admin ")}, true, true},
        {{QStringLiteral("qor-vendor-maintainer")}, true, true},
        {{QStringLiteral("qor-region-admin")}, false, true},
        {{QStringLiteral("viewer")}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasWorkorderAdminRole(c.roles), c.admin) << c.roles.join(',').toStdString();
        EXPECT_EQ(hasWorkorderManagerRole(c.roles), c.manager) << c.roles.join(',').toStdString();
    }
}

TEST(WorkorderDetail, rightsAndOfferedStatuses)
{
    Workorder wo;
    wo.status = QStringLiteral("CLOSED");
    wo.createdBy = QStringLiteral("creator-by");
    // The spaces show that ids are trimmed before matching. The record deliberately names someone
    // other than createdBy, so the table can tell which of the two decides.
    const auto creatorRecord = person(QStringLiteral(" creator "));
    const std::vector<WorkorderUserInfo> assignees {person(QStringLiteral("assignee"))};
    const std::vector<WorkorderUserInfo> collaborators {person(QStringLiteral("helper"))};
    const QStringList all = workorderStatusCodes();
    const QStringList openClose {QStringLiteral("OPEN"), QStringLiteral("CLOSED")};
    const QStringList middle {QStringLiteral("PROCESSING"), QStringLiteral("WAIT_ACCEPTANCE")};

    struct Case {
        const char* name;
        std::optional<User> user;
        bool edit;
        bool collaboratorRight;
        bool assigneeRight;
        bool act;
        QStringList offered;
    };
    // The offered statuses follow the role: creator and collaborator get OPEN and CLOSED, assignee
    // and manager the two in between, an administrator all. The rights do not nest: a collaborator
    // may edit but lacks collaboratorRight, and a manager holds assigneeRight without being able
    // to edit.
    const Case cases[] = {
        {"nobody", std::nullopt, false, false, false, false, {}},
        {"administrator", userWith(QStringLiteral("x"), {QStringLiteral("nop-admin")}), true, true, true, true, all},
        {"creator", userWith(QStringLiteral("creator"), {}), true, true, false, true, openClose},
        {"createdBy loses to the creator record", userWith(QStringLiteral("creator-by"), {}), false, false, false,
            false, {}},
        {"collaborator", userWith(QStringLiteral("helper"), {}), true, false, false, true, openClose},
        {"assignee", userWith(QStringLiteral("assignee"), {}), false, false, false, true, middle},
        {"manager", userWith(QStringLiteral("m"), {QStringLiteral("qor-customer-admin")}), false, false, true, true,
            middle},
        {"empty id matches nobody", userWith(QString(), {}), false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        const WorkorderRights r = workorderRights(c.user, wo, creatorRecord, assignees, collaborators);
        EXPECT_EQ(r.edit(), c.edit) << c.name;
        EXPECT_EQ(r.collaboratorRight(), c.collaboratorRight) << c.name;
        EXPECT_EQ(r.assigneeRight(), c.assigneeRight) << c.name;
        EXPECT_EQ(r.act(), c.act) << c.name;
        EXPECT_EQ(r.offeredStatuses(), c.offered) << c.name;
    }

    // Without a creator record, createdBy names the creator; a closed order may open again.
    const WorkorderRights byCreatedBy
        = workorderRights(userWith(QStringLiteral("creator-by"), {}), wo, std::nullopt, {}, {});
    EXPECT_TRUE(byCreatedBy.isCreator);
    // The dropdown appears when an offered status differs from the current one. Here OPEN is
    // offered to the creator and differs from CLOSED.
    EXPECT_TRUE(byCreatedBy.showsStatusDropdown(QStringLiteral("CLOSED")));
    // The current status is put among the options even when the user is not offered it, and it
    // takes its place in the workflow order instead of being appended.
    EXPECT_EQ(byCreatedBy.statusOptions(QStringLiteral("PROCESSING")),
        QStringList({QStringLiteral("OPEN"), QStringLiteral("PROCESSING"), QStringLiteral("CLOSED")}));

    // Setting one flag by hand is enough, since the offered statuses are derived from the flags.
    // With no flag set nothing is offered, hence no dropdown.
    WorkorderRights onlyCurrent;
    onlyCurrent.isCreator = true;
    EXPECT_TRUE(onlyCurrent.showsStatusDropdown(QStringLiteral("OPEN"))) << "CLOSED differs";
    EXPECT_FALSE(WorkorderRights {}.showsStatusDropdown(QStringLiteral("OPEN")));
}

TEST(WorkorderEditor, createAndUpdateRequests)
{
    std::vector<WorkorderRefSelection> refs;
    const auto project
        = *workorderRefSelectionFrom(QStringLiteral("p1"), QStringLiteral("PROJECT"), QStringLiteral("Dam"));
    // Duplicates are recognised by type and id together: a second PROJECT "p1" is refused, while
    // DEVICE "p1" is a different entity and is added. The list is changed in place, and its order
    // reappears in the request below.
    EXPECT_TRUE(addWorkorderRef(refs, project));
    EXPECT_FALSE(addWorkorderRef(refs, project)) << "an entity listed already is not added twice";
    EXPECT_TRUE(addWorkorderRef(refs, *workorderRefSelectionFrom(QStringLiteral("p1"), QStringLiteral("DEVICE"), {})));
    EXPECT_EQ(workorderRefIdsOfType(refs, QStringLiteral("PROJECT")), QStringList {QStringLiteral("p1")});

    EXPECT_EQ(
        workorderCreateRequest(QStringLiteral("  "), QStringLiteral("d"), QStringLiteral("GENERAL"), refs, {}).problem,
        WorkorderSubmitProblem::missingTitleOrDescription);
    // Title and description are sent trimmed. The attachment content is already base64 and goes
    // out as given, so encoding it again would break this expectation. Each reference is sent as
    // RELATED with type and id only; its title stays behind.
    const auto created = workorderCreateRequest(QStringLiteral(" T "), QStringLiteral(" D "), QStringLiteral("GENERAL"),
        refs, WorkorderAttachmentRequest {QStringLiteral("a.pdf"), QByteArray("QUJD")});
    EXPECT_EQ(created.problem, WorkorderSubmitProblem::none);
    EXPECT_EQ(created.request.toJson(), Json::parse(R"({"workorderType":"GENERAL","title":"T","description":"D",
        "attachment":{"fileName":"a.pdf","contentBase64":"QUJD"},
        "refs":[{"refRole":"RELATED","entityType":"PROJECT","entityId":"p1"},
                {"refRole":"RELATED","entityType":"DEVICE","entityId":"p1"}]})"));

    const WorkorderSaveDraft initial {QStringLiteral(" Title "), QStringLiteral("Text"), QStringLiteral(" "), {}};
    EXPECT_EQ(
        workorderUpdateRequest(initial, QStringLiteral("Title  "), QStringLiteral("Text"), QStringLiteral("GENERAL"))
            .problem,
        WorkorderSubmitProblem::noChanges)
        << "a blank type starts as GENERAL and the texts compare trimmed";
    const auto changed = workorderUpdateRequest(
        initial, QStringLiteral("Title"), QStringLiteral("New text "), QStringLiteral("DEVICE_MAINTENANCE"));
    // Only changed fields are sent. The title equals the initial one after trimming and is left
    // out, so a caller must not expect a full copy of the order here.
    EXPECT_EQ(
        changed.request.toJson(), Json::parse(R"({"workorderType":"DEVICE_MAINTENANCE","description":"New text"})"));
    // Emptying the description is a change too, but the required texts take precedence and the
    // update is refused.
    EXPECT_EQ(workorderUpdateRequest(initial, QStringLiteral("Title"), QString(), QStringLiteral("GENERAL")).problem,
        WorkorderSubmitProblem::missingTitleOrDescription);
}

TEST(WorkorderEditor, alarmDraft)
{
    AlarmInfo alarm;
    alarm.type = QStringLiteral("Displacement");
    alarm.originatorName = QStringLiteral("Cam 1");
    EXPECT_TRUE(workorderDraftFromAlarm(alarm).refs.empty()) << "no id, no reference";
    alarm.id = AlarmId(QStringLiteral("al-1"));
    const WorkorderSaveDraft draft = workorderDraftFromAlarm(alarm);
    EXPECT_EQ(draft.title, QStringLiteral("Displacement"));
    EXPECT_EQ(draft.workorderType, QStringLiteral("ALARM_PROCESSING"));
    ASSERT_EQ(draft.refs.size(), 1u);
    // The reference takes its title from the alarm type and its subtitle from the originator's
    // name, the same source as the draft's own title.
    EXPECT_EQ(draft.refs[0],
        (WorkorderRefSelection {
            QStringLiteral("ALARM"), QStringLiteral("al-1"), QStringLiteral("Displacement"), QStringLiteral("Cam 1")}));
}

TEST(WorkorderEvents, collapsingRunsAndAttachmentNames)
{
    const std::vector<WorkorderEvent> events {event("1", "CREATE"), event("2", "ASSIGN"), event("3", "ASSIGN"),
        event("4", "COMMENT"), event("5", "ASSIGN"), event("6", "COMMENT"), event("7", "COMMENT")};
    // An event starts a run when its type differs from the one before, so only "3", an ASSIGN
    // after an ASSIGN, is false. Comments do not merge: "7" follows another comment and still
    // starts its own run.
    EXPECT_EQ(workorderEventRunStarts(events), (std::vector<bool> {true, true, false, true, true, true, true}));
    // Collapsed, only the comments 4, 6 and 7 remain of these seven events, none of which carries
    // an attachment.
    const auto collapsed = visibleWorkorderEvents(events, false);
    ASSERT_EQ(collapsed.size(), 3u);
    EXPECT_EQ(collapsed[0].id, QStringLiteral("4"));
    EXPECT_EQ(visibleWorkorderEvents(events, true).size(), events.size());
    EXPECT_TRUE(workorderEventsCollapsible(events));
    EXPECT_FALSE(workorderEventsCollapsible({event("4", "COMMENT")}));

    // A file given at creation stays in sight while the history is collapsed.
    WorkorderEvent created = event("1", "CREATE");
    created.attachment = WorkorderAttachmentInfo {QStringLiteral("att-1"), QStringLiteral("plan.pdf")};
    const std::vector<WorkorderEvent> withFile {created, event("2", "ASSIGN"), event("3", "COMMENT")};
    // The CREATE event stays because of its attachment and the comment because of its type; the
    // ASSIGN between them is hidden, which is what makes this history collapsible.
    const auto shown = visibleWorkorderEvents(withFile, false);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, QStringLiteral("1"));
    EXPECT_EQ(shown[1].id, QStringLiteral("3"));
    EXPECT_TRUE(workorderEventsCollapsible(withFile));
    EXPECT_FALSE(workorderEventsCollapsible({created, event("3", "COMMENT")})) << "expanding would add nothing";

    struct Case {
        std::optional<QString> eventName;
        std::optional<QString> downloadName;
        const char* expected;
    };
    // The event's own name comes first, then the download's, then the event id joined to the
    // number passed in; a blank name counts as absent. Only the part after the last slash or
    // backslash is kept. For "a/.." that part is "..", which would mean the parent directory, so
    // its dots become underscores.
    const Case cases[] = {
        {QStringLiteral("plan.pdf"), QStringLiteral("other.pdf"), "plan.pdf"},
        {QStringLiteral("  "), QStringLiteral("other.pdf"), "other.pdf"},
        {std::nullopt, std::nullopt, "ev-9-1700000000000"},
        {QStringLiteral("../../etc/passwd"), std::nullopt, "passwd"},
        {QStringLiteral("C:\\Windows\\run.exe"), std::nullopt, "run.exe"},
        {QStringLiteral("a/.."), std::nullopt, "__"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workorderAttachmentSaveName(c.eventName, c.downloadName, QStringLiteral("ev-9"), 1700000000000),
            QString::fromLatin1(c.expected))
            << c.expected;
    }
    // Whether a file opens is decided separately from its saved name: "run.exe" is a valid result
    // above and is still not opened here. The extension is compared without regard to case, and a
    // name without one does not open.
    EXPECT_TRUE(opensWorkorderAttachment(QStringLiteral("report.PDF")));
    for (const char* name : {"run.exe", "a.lnk", "b.js", "noextension"}) {
        EXPECT_FALSE(opensWorkorderAttachment(QString::fromLatin1(name))) << name;
    }
}

TEST(WorkorderReferences, whichOnesOpen)
{
    AlarmInfo related;
    related.id = AlarmId(QStringLiteral("al-1"));
    struct Case {
        const char* role;
        const char* type;
        const char* id;
        bool opens;
    };
    // A reference opens only in the RELATED role, with a non-blank id and a type that can be
    // opened, which USER is not. An alarm must also be in the list passed in: "al-1" is there,
    // "al-2" is not. Projects and points need no such entry.
    const Case cases[] = {
        {"RELATED", "PROJECT", "p1", true},
        {"RELATED", "POINT", "pt1", true},
        {"RELATED", "DEVICE", "  ", false},
        {"RELATED", "USER", "u1", false},
        {"ASSIGNEE", "USER", "u1", false},
        {"COLLABORATOR", "PROJECT", "p1", false},
        {"RELATED", "ALARM", "al-1", true},
        {"RELATED", "ALARM", "al-2", false},
    };
    for (const Case& c : cases) {
        const WorkorderEntityRef ref {
            QString::fromLatin1(c.role), QString::fromLatin1(c.type), QString::fromLatin1(c.id)};
        EXPECT_EQ(isOpenableWorkorderRef(ref, {related}), c.opens) << c.role << ' ' << c.type << ' ' << c.id;
    }
}
