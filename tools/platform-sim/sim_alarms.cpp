// The alarm pages' awkward cases of the simulated platform: an acknowledgement that
// always fails, stored contacts with a severity the client does not know, and a contact
// read that fails.
#include "platform_sim.h"

namespace platformsim {

namespace {

// These ids link the seeded data to its failures: the refused alarm's id goes both into the alarm
// and into the path of its failure rule, so the two cannot drift apart.
const QString kFirstProjectPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");
const QString kUnknownSeverityProject = QStringLiteral("a1000000-0000-4000-8000-000000000002");
const QString kFailingContactsProject = QStringLiteral("a1000000-0000-4000-8000-000000000003");
const QString kRefusedAlarmId = QStringLiteral("ac000000-0000-4000-8000-000000000001");

} // namespace

void PlatformSim::seedAlarmDemo(std::int64_t newest)
{
    Json alarm = Json::object();
    alarm["id"] = Json::object({{"entityType", "ALARM"}, {"id", kRefusedAlarmId.toStdString()}});
    alarm["createdTime"] = newest;
    alarm["type"] = "Acknowledgement refused";
    alarm["originator"] = Json::object({{"entityType", "ASSET"}, {"id", kFirstProjectPoint.toStdString()}});
    alarm["severity"] = "CRITICAL";
    alarm["status"] = "ACTIVE_UNACK";
    alarm["acknowledged"] = false;
    alarm["cleared"] = false;
    alarm["startTs"] = newest;
    alarm["endTs"] = newest;
    alarm["ackTs"] = 0;
    alarm["clearTs"] = 0;
    alarm["propagate"] = true;
    alarm["details"] = Json::object({{"data", "the platform refuses its acknowledgement"}});
    m_store.alarms().push_back(std::move(alarm));
    failNext(QStringLiteral("POST"), QStringLiteral("/api/alarm/") + kRefusedAlarmId + QStringLiteral("/ack"),
        SimResponse::platformError(500, QStringLiteral("Acknowledgement refused"), 2), -1);

    // One contact mixes CRITICAL with SEVERE, so a reader meets the unknown severity beside a
    // valid one in the same list.
    Json contacts = Json::array();
    contacts.push_back(Json::object(
        {{"createdTime", newest}, {"name", "Legacy duty desk"}, {"phone", "+1-555-0142"}, {"email", "duty@example.com"},
            {"enabled", true}, {"alarmSeverities", Json::array({"CRITICAL", "SEVERE"})}, {"id", "c-legacy"}}));
    m_store.setAttribute(QStringLiteral("ASSET"), kUnknownSeverityProject, QStringLiteral("SERVER_SCOPE"),
        "externalAlarmContacts", contacts, newest);

    failContactReads(kFailingContactsProject, 1);
}

// Sets the count for this entity and replaces an earlier one rather than adding to it. A positive
// count is used up read by read, while zero or a negative count makes the reads fail without end.
void PlatformSim::failContactReads(const QString& entityId, int times)
{
    m_contactReadFailures[entityId] = times;
}

bool PlatformSim::takeContactReadFailure(const QString& entityId, const QString& keys)
{
    const auto it = m_contactReadFailures.find(entityId);
    // Keys are compared whole after the split at commas, so a read of "name,externalAlarmContacts"
    // uses up a failure and a read of "name" leaves the count alone.
    if (it == m_contactReadFailures.end()
        || !keys.split(QLatin1Char(',')).contains(QStringLiteral("externalAlarmContacts"))) {
        return false;
    }
    // With a count of 1 the first read drops it to 0, erases the entry and still returns true; the
    // next read finds no entry and succeeds.
    if (it.value() > 0 && --it.value() == 0) {
        m_contactReadFailures.erase(it);
    }
    return true;
}

} // namespace platformsim
