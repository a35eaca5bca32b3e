// The alarm area's rules without a display: the alarm center's query, the card's
// texts and times, the contact editor's checks and the contact search.
#include "app/l10n/app_l10n.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

// Calls the query builder, the text helpers and the contact functions directly with fixed inputs,
// without a client or an event loop, and compares the results with literal values or JSON. Several
// tests walk a table of cases and add the input to the message, so a failing row can be
// recognised. A contact meets two checks of different strictness: buildAlarmContact accepts "a@x"
// as an email, while alarmContactEntryProblem refuses it. The helper here makes the alarms for the
// card test and throws if the details are not valid JSON.
AlarmInfo alarmOf(AlarmStatus status, const char* details)
{
    AlarmInfo alarm;
    alarm.type = QStringLiteral("Displacement");
    alarm.status = status;
    alarm.details = Json::parse(details);
    return alarm;
}

} // namespace

TEST(AlarmCenter, queryForEachFilter)
{
    const AssetId project(QStringLiteral("a1000000-0000-4000-8000-000000000001"));
    // No severity and a search of two spaces: both are left out of the page link instead of being
    // sent empty, since the search is trimmed first.
    const Json defaults
        = alarmCenterQuery(project, 0, AlarmStatus::ACTIVE_UNACK, std::nullopt, QStringLiteral("  ")).toJson();
    EXPECT_EQ(defaults["entityFilter"]["type"], "relationsQuery");
    EXPECT_EQ(defaults["entityFilter"]["direction"], "FROM");
    EXPECT_EQ(defaults["entityFilter"]["maxLevel"], 1);
    EXPECT_EQ(defaults["entityFilter"]["fetchLastLevelOnly"], false);
    EXPECT_EQ(defaults["entityFilter"]["rootEntity"]["id"], "a1000000-0000-4000-8000-000000000001");
    EXPECT_EQ(defaults["keyFilters"], Json::array());
    const Json& link = defaults["pageLink"];
    EXPECT_EQ(link["pageSize"], 20);
    EXPECT_EQ(link["page"], 0);
    EXPECT_FALSE(link.contains("textSearch"));
    EXPECT_FALSE(link.contains("severityList"));
    // One status value is split into two entries, the active or cleared half and the
    // acknowledgement half.
    EXPECT_EQ(link["statusList"], Json::parse(R"(["ACTIVE","UNACK"])"));
    EXPECT_EQ(
        link["sortOrder"], Json::parse(R"({"key":{"type":"ALARM_FIELD","key":"createdTime"},"direction":"DESC"})"));
    EXPECT_EQ(link["dynamic"], false);
    EXPECT_EQ(defaults["alarmFields"].size(), 6u);
    EXPECT_EQ(defaults["alarmFields"][5], Json::parse(R"({"type":"ALARM_FIELD","key":"details"})"));

    struct Case {
        std::optional<AlarmStatus> status;
        const char* statusList;
    };
    // Without a status the list is not left out, as the severity list is, but holds "ANY".
    const Case cases[]
        = {{AlarmStatus::ACTIVE_ACK, R"(["ACTIVE","ACK"])"}, {AlarmStatus::CLEARED_UNACK, R"(["CLEARED","UNACK"])"},
            {AlarmStatus::CLEARED_ACK, R"(["CLEARED","ACK"])"}, {std::nullopt, R"(["ANY"])"}};
    for (const Case& c : cases) {
        const Json q = alarmCenterQuery(project, 2, c.status, AlarmSeverity::MAJOR, QStringLiteral(" tilt ")).toJson();
        EXPECT_EQ(q["pageLink"]["statusList"], Json::parse(c.statusList)) << c.statusList;
        EXPECT_EQ(q["pageLink"]["severityList"], Json::parse(R"(["MAJOR"])"));
        EXPECT_EQ(q["pageLink"]["textSearch"], "tilt");
        EXPECT_EQ(q["pageLink"]["page"], 2);
    }

    // The text must match the enum name exactly: "CLEARED_ACK" is found, while lower-case "major"
    // and an empty text give no filter.
    EXPECT_EQ(alarmStatusFilterFromValue(QStringLiteral("CLEARED_ACK")), AlarmStatus::CLEARED_ACK);
    EXPECT_FALSE(alarmStatusFilterFromValue(QString()));
    EXPECT_FALSE(alarmSeverityFilterFromValue(QStringLiteral("major")));
}

TEST(AlarmCard, timesStatusDetailsAndActions)
{
    // The limit is 86'400'000 ms, one day after the epoch. A missing time, 0 and the limit itself
    // have no text; one millisecond later does.
    const std::pair<std::optional<std::int64_t>, bool> times[]
        = {{std::nullopt, false}, {0, false}, {86'400'000, false}, {86'400'001, true}};
    for (const auto& [ms, shown] : times) {
        EXPECT_EQ(alarmDetailTime(ms).has_value(), shown) << ms.value_or(-1);
    }

    const AppL10n& en = AppL10n::of(Language::en_US);
    EXPECT_EQ(alarmStatusText(en, AlarmStatus::CLEARED_UNACK), QStringLiteral("Cleared - Unacknowledged"));
    EXPECT_EQ(alarmStatusText(AppL10n::of(Language::zh_HK), AlarmStatus::ACTIVE_ACK), QStringLiteral("活動 - 已確認"));

    struct Case {
        AlarmStatus status;
        const char* details;
        bool acknowledge;
        std::optional<QString> data;
    };
    // Of the four statuses only ACTIVE_UNACK can be acknowledged; a cleared alarm cannot, even
    // when it is unacknowledged. The data text is the number as written or the string without its
    // JSON quotes. A null and a missing "data" both give no text.
    const Case cases[] = {
        {AlarmStatus::ACTIVE_UNACK, R"({"data":12.5})", true, QStringLiteral("12.5")},
        {AlarmStatus::ACTIVE_ACK, R"({"data":null})", false, std::nullopt},
        {AlarmStatus::CLEARED_UNACK, R"({"data":"over limit"})", false, QStringLiteral("over limit")},
        {AlarmStatus::CLEARED_ACK, R"({"other":1})", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const AlarmInfo alarm = alarmOf(c.status, c.details);
        EXPECT_EQ(canAcknowledgeAlarm(alarm), c.acknowledge) << c.details;
        EXPECT_EQ(alarmDetailsDataText(alarm), c.data) << c.details;
    }
}

TEST(AlarmContacts, editorChecksAndTheRecordItBuilds)
{
    // The clock counts microseconds. Divided by 1000 it gives the createdTime 1735689600123 in
    // milliseconds, and its full digits become the id of a new contact.
    const std::int64_t clock = 1'735'689'600'123'456;
    EXPECT_EQ(std::get<AlarmContactProblem>(
                  buildAlarmContact(std::nullopt, QStringLiteral("  "), QStringLiteral("1"), QString(), {}, clock)),
        AlarmContactProblem::noName);
    EXPECT_EQ(std::get<AlarmContactProblem>(buildAlarmContact(
                  std::nullopt, QStringLiteral("Ann"), QStringLiteral("  "), QStringLiteral(" "), {}, clock)),
        AlarmContactProblem::noPhoneOrEmail);

    // Name and email are trimmed, a missing phone is written as an empty string, and an empty
    // choice of severities is written as null, not as an empty array. A new contact starts
    // enabled.
    const auto fresh = std::get<AlarmContact>(
        buildAlarmContact(std::nullopt, QStringLiteral(" Ann "), QString(), QStringLiteral(" a@x "), {}, clock));
    EXPECT_EQ(fresh.toJson(), Json::parse(R"({"createdTime":1735689600123,"name":"Ann","phone":"","email":"a@x",
        "enabled":true,"alarmSeverities":null,"id":"1735689600123456"})"));

    // With a held contact the result keeps its createdTime and its enabled flag, and its id after
    // trimming. The clock must not replace them, or an edit would look like a new contact.
    AlarmContact held;
    held.id = QStringLiteral(" c-1 ");
    held.createdTime = 5;
    held.enabled = false;
    const auto edited = std::get<AlarmContact>(
        buildAlarmContact(held, QStringLiteral("Bo"), QStringLiteral("1"), QString(), {AlarmSeverity::WARNING}, clock));
    EXPECT_EQ(edited.id, QStringLiteral("c-1"));
    EXPECT_EQ(edited.createdTime, 5);
    EXPECT_EQ(edited.enabled, false);
    EXPECT_EQ(edited.toJson()["alarmSeverities"], Json::parse(R"(["WARNING"])"));

    // MINOR is dropped, and the result comes in its own order, WARNING before CRITICAL, not in the
    // order passed in.
    EXPECT_EQ(confirmedContactSeverities({AlarmSeverity::CRITICAL, AlarmSeverity::MINOR, AlarmSeverity::WARNING}),
        (std::vector<AlarmSeverity> {AlarmSeverity::WARNING, AlarmSeverity::CRITICAL}));
}

// An entry can have several problems but only one is reported. The first row has a blank name, a
// bad phone and no severity, and gives noName; the row with a bad phone, a bad email and no
// severity gives invalidPhone.
TEST(AlarmContacts, anEntryIsRefusedForItsFirstProblem)
{
    const std::vector<AlarmSeverity> one {AlarmSeverity::WARNING};
    // A problem of nullopt marks an accepted entry. For the phone, 4 digits are too few and 16 too
    // many, and a plus sign in the middle is refused. Spaces, brackets and hyphens are allowed: "
    // +86 (755) 8888-8888 " holds 13 digits and passes.
    const struct {
        const char* name;
        const char* phone;
        const char* email;
        std::vector<AlarmSeverity> severities;
        std::optional<AlarmContactProblem> problem;
    } cases[] = {
        {" ", "abcdef", "", {}, AlarmContactProblem::noName},
        {"Ann", " ", "", one, AlarmContactProblem::noPhoneOrEmail},
        {"Ann", "abcdef", "", one, AlarmContactProblem::invalidPhone},
        {"Ann", "1234", "", one, AlarmContactProblem::invalidPhone}, // too short
        {"Ann", "1234567890123456", "", one, AlarmContactProblem::invalidPhone}, // too long
        {"Ann", "555+0100", "", one, AlarmContactProblem::invalidPhone},
        {"Ann", "", "not-an-email", one, AlarmContactProblem::invalidEmail},
        {"Ann", "", "a@x", one, AlarmContactProblem::invalidEmail},
        {"Ann", "", "a b@example.com", one, AlarmContactProblem::invalidEmail},
        {"Ann", "", "a@@example.com", one, AlarmContactProblem::invalidEmail},
        {"Ann", "", "a@example..com", one, AlarmContactProblem::invalidEmail},
        {"Ann", "13800138000", "", {}, AlarmContactProblem::noSeverity},
        {"Ann", "abcdef", "not-an-email", {}, AlarmContactProblem::invalidPhone},
        {"Ann", " +86 (755) 8888-8888 ", "", one, std::nullopt},
        {"Ann", "", " ann@mail.example.com ", one, std::nullopt},
        {"Ann", "+1-555-0100", "ann@example.com", one, std::nullopt},
    };
    for (const auto& c : cases) {
        // The name is the same in nearly every row, so the phone and email label the failing one.
        SCOPED_TRACE(std::string(c.phone) + " | " + c.email);
        EXPECT_EQ(alarmContactEntryProblem(
                      QString::fromUtf8(c.name), QString::fromUtf8(c.phone), QString::fromUtf8(c.email), c.severities),
            c.problem);
    }
}

TEST(AlarmContacts, searchAndDeleteName)
{
    AlarmContact c;
    c.name = QStringLiteral("harbour office");
    c.email = QStringLiteral("Ops@Example.com");
    for (const char* query : {"", "  ", "HARBOUR", "ops@", " example "}) {
        EXPECT_TRUE(alarmContactMatches(c, QString::fromLatin1(query))) << query;
    }
    // The contact has no phone, so digits find nothing in it.
    EXPECT_FALSE(alarmContactMatches(c, QStringLiteral("555")));

    EXPECT_EQ(alarmContactDeleteName(c), QStringLiteral("harbour office"));
    // An empty name and an absent one differ: the empty one is returned as it is, and only the
    // absent one becomes "-".
    c.name = QString();
    EXPECT_EQ(alarmContactDeleteName(c), QString());
    c.name.reset();
    EXPECT_EQ(alarmContactDeleteName(c), QStringLiteral("-"));
}
