/*
 * Reads alarms from the platform's JSON, writes them back and prints them. For Alarm and
 * AlarmInfo, fromJson makes one reader and fills a fresh record through a protected read helper,
 * and toString fills a TextForm in the same way. AlarmInfo's helpers call Alarm's first, so the
 * shared fields are handled in one place. The names and assignee that AlarmInfo adds are read and
 * printed but have no part in toJson.
 */
#include "platform/alarm.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

AlarmSeverity alarmSeverityFromString(const QString& text)
{
    return requireEnumFromText<AlarmSeverity>(text, "AlarmSeverity");
}

AlarmStatus alarmStatusFromString(const QString& text)
{
    return requireEnumFromText<AlarmStatus>(text, "AlarmStatus");
}

// Works on the caller's reader instead of making its own, so AlarmInfo can run it on the same
// object and the reader's path names the outer type. A missing required field fails the read,
// while absent ids, times and propagation flags stay unset.
void Alarm::readAlarmFields(const JsonObjectReader& r)
{
    tenantId = readId<TenantId>(r, "tenantId");
    customerId = readId<CustomerId>(r, "customerId");
    type = r.requireString("type");
    originator = requireAnyId(r, "originator");
    severity = requireEnum<AlarmSeverity>(r, "severity");
    // The status and the two flags after it are taken as sent; none is worked out from the others.
    status = requireEnum<AlarmStatus>(r, "status");
    acknowledged = r.requireBoolean("acknowledged");
    cleared = r.requireBoolean("cleared");
    assigneeId = readId<UserId>(r, "assigneeId");
    startTs = readInt(r, "startTs");
    endTs = readInt(r, "endTs");
    ackTs = readInt(r, "ackTs");
    clearTs = readInt(r, "clearTs");
    assignTs = readInt(r, "assignTs");
    propagate = r.boolean("propagate");
    propagateToOwner = r.boolean("propagateToOwner");
    propagateToTenant = r.boolean("propagateToTenant");
    // An absent list becomes an empty one, which toJson then writes; after a read the two look the
    // same.
    propagateRelationTypes = recordjson::optTexts(r, "propagateRelationTypes").value_or(QStringList());
    // Copied whole without asking for an object, since details may also be a number, a text or an
    // array.
    if (const Json* d = r.find("details")) {
        details = *d;
    }
    // The cast makes the argument exactly BaseData<AlarmId>, the part that holds id and
    // createdTime.
    readBase(r, static_cast<BaseData<AlarmId>&>(*this));
}

Alarm Alarm::fromJson(const Json& json)
{
    JsonObjectReader r(json, "Alarm");
    Alarm a;
    a.readAlarmFields(r);
    return a;
}

Json Alarm::toJson() const
{
    Json out = Json::object();
    writeBase(out, static_cast<const BaseData<AlarmId>&>(*this));
    // The trailing true asks for null in place of a missing key: an alarm that was never cleared
    // is sent with a null clearTs, where Asset would drop the key.
    putOptional(out, "tenantId", tenantId, true);
    putOptional(out, "customerId", customerId, true);
    putText(out, "type", type);
    out["originator"] = originator.toJson();
    out["severity"] = toShortString(severity).toStdString();
    out["status"] = toShortString(status).toStdString();
    out["acknowledged"] = acknowledged;
    out["cleared"] = cleared;
    putOptional(out, "assigneeId", assigneeId, true);
    putOptional(out, "startTs", startTs, true);
    putOptional(out, "endTs", endTs, true);
    putOptional(out, "ackTs", ackTs, true);
    putOptional(out, "clearTs", clearTs, true);
    putOptional(out, "assignTs", assignTs, true);
    putOptional(out, "propagate", propagate, true);
    putOptional(out, "propagateToOwner", propagateToOwner, true);
    putOptional(out, "propagateToTenant", propagateToTenant, true);
    out["propagateRelationTypes"] = recordjson::texts(propagateRelationTypes);
    if (details) {
        out["details"] = *details;
    }
    return out;
}

// The order of the chain is the order in the text. The form belongs to the caller, so AlarmInfo
// can add its own fields after these under its own title.
void Alarm::addAlarmFields(TextForm& form) const
{
    form.field("id", id)
        .field("createdTime", createdTime)
        .field("tenantId", tenantId)
        .field("customerId", customerId)
        .field("type", type)
        .field("originator", originator)
        .field("severity", severity)
        .field("status", status)
        .field("acknowledged", acknowledged)
        .field("cleared", cleared)
        .field("assigneeId", assigneeId)
        .field("startTs", startTs)
        .field("endTs", endTs)
        .field("ackTs", ackTs)
        .field("clearTs", clearTs)
        .field("assignTs", assignTs)
        .field("propagate", propagate)
        .field("propagateToOwner", propagateToOwner)
        .field("propagateToTenant", propagateToTenant)
        .field("propagateRelationTypes", propagateRelationTypes)
        .field("details", details);
}

QString Alarm::toString() const
{
    TextForm form(QStringLiteral("Alarm"));
    addAlarmFields(form);
    return form.str();
}

// The path comes from the caller, so an error in an assignee nested in an alarm is reported at its
// place there.
AlarmAssignee AlarmAssignee::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    AlarmAssignee a;
    a.id = readId<UserId>(r, "id");
    a.firstName = r.string("firstName");
    a.lastName = r.string("lastName");
    a.email = r.requireString("email");
    return a;
}

QString AlarmAssignee::toString() const
{
    return TextForm(QStringLiteral("AlarmAssignee"))
        .field("id", id)
        .field("firstName", firstName)
        .field("lastName", lastName)
        .field("email", email)
        .str();
}

void AlarmInfo::readAlarmInfoFields(const JsonObjectReader& r)
{
    readAlarmFields(r);
    originatorName = r.string("originatorName");
    originatorLabel = r.string("originatorLabel");
    originatorDisplayName = r.string("originatorDisplayName");
    // An alarm without an assignee object leaves the member unset, but an object that is present
    // must read fully or the whole alarm fails.
    if (const Json* a = r.object("assignee")) {
        assignee = AlarmAssignee::fromJson(*a, r.pathOf("assignee"));
    }
}

AlarmInfo AlarmInfo::fromJson(const Json& json)
{
    JsonObjectReader r(json, "AlarmInfo");
    AlarmInfo a;
    a.readAlarmInfoFields(r);
    return a;
}

void AlarmInfo::addAlarmInfoFields(TextForm& form) const
{
    addAlarmFields(form);
    form.field("originatorName", originatorName)
        .field("originatorLabel", originatorLabel)
        .field("originatorDisplayName", originatorDisplayName)
        .field("assignee", assignee);
}

QString AlarmInfo::toString() const
{
    TextForm form(QStringLiteral("AlarmInfo"));
    addAlarmInfoFields(form);
    return form.str();
}

} // namespace brenmor_client
