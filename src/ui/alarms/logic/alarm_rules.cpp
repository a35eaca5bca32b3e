/*
 * Builds the alarm list query, interprets filter values and alarm fields, and checks, builds and
 * searches alarm contacts. The functions keep no changing state; even the clock is passed in, so
 * equal inputs give equal results. For contacts they form a chain: offeredContactSeverities
 * supplies the choices, confirmedContactSeverities puts the ticked ones in order,
 * alarmContactEntryProblem checks the entry and buildAlarmContact creates the contact.
 */
#include "ui/alarms/logic/alarm_rules.h"

#include "app/l10n/app_l10n.h"
#include "platform/entity_relation.h"
#include "platform/enum_text.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

AlarmDataQuery alarmCenterQuery(const AssetId& projectId, int pageKey, std::optional<AlarmStatus> statusFilter,
    std::optional<AlarmSeverity> severityFilter, const QString& search)
{
    AlarmDataQuery query;
    query.entityFilter = std::make_shared<RelationsQueryFilter>(projectId, EntitySearchDirection::FROM, 1, false);
    query.keyFilters = std::vector<KeyFilter> {};
    // Page keys start at 0, so with twenty alarms a page, key 2 covers the 41st to the 60th.
    query.pageLink.pageSize = kAlarmPageSize;
    query.pageLink.page = pageKey;
    const QString text = search.trimmed();
    // A blank search leaves textSearch unset instead of sending an empty text.
    if (!text.isEmpty()) {
        query.pageLink.textSearch = text;
    }
    query.pageLink.sortOrder = EntityDataSortOrder {
        EntityKey {EntityKeyType::ALARM_FIELD, QStringLiteral("createdTime")}, EntityDataSortOrderDirection::DESC};
    query.pageLink.isDynamic = false;
    if (!statusFilter) {
        query.pageLink.statusList = {AlarmSearchStatus::ANY};
    } else {
        // One alarm status combines two facts that the search list names separately. ACTIVE_ACK
        // becomes {ACTIVE, ACK} and CLEARED_UNACK becomes {CLEARED, UNACK}.
        const bool active = *statusFilter == AlarmStatus::ACTIVE_UNACK || *statusFilter == AlarmStatus::ACTIVE_ACK;
        const bool acked = *statusFilter == AlarmStatus::ACTIVE_ACK || *statusFilter == AlarmStatus::CLEARED_ACK;
        query.pageLink.statusList = {active ? AlarmSearchStatus::ACTIVE : AlarmSearchStatus::CLEARED,
            acked ? AlarmSearchStatus::ACK : AlarmSearchStatus::UNACK};
    }
    if (severityFilter) {
        query.pageLink.severityList = std::vector<AlarmSeverity> {*severityFilter};
    }
    query.entityFields = std::vector<EntityKey> {};
    query.latestValues = std::vector<EntityKey> {};
    // The alarm fields requested for each result; a field the list is to show has to be named
    // here.
    for (const char* field : {"severity", "status", "originator", "createdTime", "type", "details"}) {
        query.alarmFields.push_back(EntityKey {EntityKeyType::ALARM_FIELD, QString::fromLatin1(field)});
    }
    return query;
}

namespace {

// The member whose name equals the text exactly.
template <PlatformEnum E> std::optional<E> exactEnum(const QString& text)
{
    // The position of a text is cast to the enum, so the table must follow the members' numeric
    // values from 0 without gaps. The comparison is case-sensitive: "active_ack" does not match
    // ACTIVE_ACK.
    const auto& texts = EnumTexts<E>::texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (text == QLatin1String(texts[i])) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<AlarmStatus> alarmStatusFilterFromValue(const QString& value)
{
    return exactEnum<AlarmStatus>(value);
}

std::optional<AlarmSeverity> alarmSeverityFilterFromValue(const QString& value)
{
    return exactEnum<AlarmSeverity>(value);
}

QString alarmStatusText(const AppL10n& l10n, AlarmStatus status)
{
    switch (status) {
    case AlarmStatus::ACTIVE_UNACK:
        return l10n.alarmStatusActiveUnack();
    case AlarmStatus::ACTIVE_ACK:
        return l10n.alarmStatusActiveAck();
    case AlarmStatus::CLEARED_UNACK:
        return l10n.alarmStatusClearedUnack();
    case AlarmStatus::CLEARED_ACK:
        return l10n.alarmStatusClearedAck();
    }
    // Reached only by a value outside the members above, for example one made by a cast.
    return QString();
}

std::optional<std::int64_t> alarmDetailTime(const std::optional<std::int64_t>& ms)
{
    // The limit is 24 * 60 * 60 * 1000 ms. Both 0 and 86400000 count as absent, while 86400001 is
    // returned unchanged.
    if (!ms || *ms <= 86'400'000) {
        return std::nullopt;
    }
    return ms;
}

bool canAcknowledgeAlarm(const AlarmInfo& alarm)
{
    return alarm.status == AlarmStatus::ACTIVE_UNACK;
}

std::optional<QString> alarmDetailsDataText(const AlarmInfo& alarm)
{
    // Details that are an array, a number or another non-object count as having no data.
    if (!alarm.details || !alarm.details->is_object()) {
        return std::nullopt;
    }
    const auto it = alarm.details->find("data");
    if (it == alarm.details->end() || it->is_null()) {
        return std::nullopt;
    }
    // A JSON string is returned without quotes, which dump would add. Other values become compact
    // JSON, so an object reads like {"a":1}.
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromStdString(it->dump());
}

const std::vector<AlarmSeverity>& offeredContactSeverities()
{
    // A function-local static is built once and lives until the program ends, so the returned
    // reference stays valid for callers.
    static const std::vector<AlarmSeverity> offered {
        AlarmSeverity::WARNING, AlarmSeverity::MAJOR, AlarmSeverity::CRITICAL};
    return offered;
}

std::vector<AlarmSeverity> confirmedContactSeverities(const std::set<AlarmSeverity>& working)
{
    std::vector<AlarmSeverity> chosen;
    // Walking the offered list instead of the set fixes the order and drops anything not offered:
    // CRITICAL and WARNING ticked give WARNING, CRITICAL.
    for (AlarmSeverity s : offeredContactSeverities()) {
        if (working.count(s)) {
            chosen.push_back(s);
        }
    }
    return chosen;
}

namespace {

bool isPhoneNumber(const QString& text)
{
    // Only digits count towards the length. "+12 (34) 5-6" has six and passes, "1234" has four and
    // fails, and "12+345" fails on the misplaced plus.
    int digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // QChar::isDigit also accepts digits of other scripts; the second test narrows it to 0 to
        // 9.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
        } else if (c == QLatin1Char('+')) {
            // Index 0 is the true front only because the caller passes trimmed text.
            if (i != 0) {
                return false;
            }
        } else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')')) {
            return false;
        }
    }
    return digits >= 5 && digits <= 15;
}

bool isEmailAddress(const QString& text)
{
    static const QRegularExpression address(QStringLiteral(R"(^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$)"));
    return address.match(text).hasMatch();
}

} // namespace

std::optional<AlarmContactProblem> alarmContactEntryProblem(
    const QString& name, const QString& phone, const QString& email, const std::vector<AlarmSeverity>& severities)
{
    const QString p = phone.trimmed();
    const QString e = email.trimmed();
    if (name.trimmed().isEmpty()) {
        return AlarmContactProblem::noName;
    }
    if (p.isEmpty() && e.isEmpty()) {
        return AlarmContactProblem::noPhoneOrEmail;
    }
    // A filled field must be valid even if the other one would do: phone "12" beside a good e-mail
    // is refused, while an empty phone beside it passes.
    if (!p.isEmpty() && !isPhoneNumber(p)) {
        return AlarmContactProblem::invalidPhone;
    }
    if (!e.isEmpty() && !isEmailAddress(e)) {
        return AlarmContactProblem::invalidEmail;
    }
    if (severities.empty()) {
        return AlarmContactProblem::noSeverity;
    }
    return std::nullopt;
}

std::variant<AlarmContact, AlarmContactProblem> buildAlarmContact(const std::optional<AlarmContact>& given,
    const QString& name, const QString& phone, const QString& email, const std::vector<AlarmSeverity>& severities,
    std::int64_t clockMicros)
{
    // Only missing entries are refused here. The formats and the severities are left to
    // alarmContactEntryProblem, so a caller that wants them checked must run it as well.
    if (name.trimmed().isEmpty()) {
        return AlarmContactProblem::noName;
    }
    if (phone.trimmed().isEmpty() && email.trimmed().isEmpty()) {
        return AlarmContactProblem::noPhoneOrEmail;
    }
    AlarmContact c;
    c.name = name.trimmed();
    c.phone = phone.trimmed();
    c.email = email.trimmed();
    // An id made only of spaces trims to empty and is treated like a missing one.
    const QString givenId = given && given->id ? given->id->trimmed() : QString();
    // With a clock of 1700000000000000 and no given contact, the id is that number as text and the
    // creation time is 1700000000000.
    c.id = givenId.isEmpty() ? QString::number(clockMicros) : givenId;
    c.createdTime = given && given->createdTime ? *given->createdTime : clockMicros / 1000;
    // `given->enabled` tests here whether the flag is present, not its value, so a stored false
    // stays false.
    c.enabled = given && given->enabled ? *given->enabled : true;
    if (!severities.empty()) {
        c.alarmSeverities = severities;
    }
    return c;
}

bool alarmContactMatches(const AlarmContact& contact, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) {
        return true;
    }
    // Each field is searched by itself, so a query spanning name and phone finds nothing. Phones
    // are compared as text: "5550" does not match "555-0".
    for (const auto& field : {contact.name, contact.phone, contact.email}) {
        if (field.value_or(QString()).trimmed().toLower().contains(q)) {
            return true;
        }
    }
    return false;
}

QString alarmContactDeleteName(const AlarmContact& contact)
{
    // Only an absent name is replaced; an empty one is returned as it is.
    return contact.name.value_or(QStringLiteral("-"));
}
