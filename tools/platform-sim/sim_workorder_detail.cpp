// A work order for the detail page's sections: references of every kind and a history
// with events of every type and comments with attachments.
#include "platform_sim.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace platformsim {

using namespace detail;

namespace {

// For a user the store does not know, the record holds "userId" alone.
Json userRecord(SimStore& store, const QString& userId)
{
    Json out = Json::object();
    out["userId"] = userId.toStdString();
    if (const Json* user = store.findUser(userId)) {
        out["userName"] = user->value("email", std::string());
        // Trimmed because a missing first or last name would leave a space at one end.
        out["displayName"] = (QString::fromStdString(user->value("firstName", std::string())) + QLatin1Char(' ')
            + QString::fromStdString(user->value("lastName", std::string())))
                                 .trimmed()
                                 .toStdString();
        out["email"] = user->value("email", std::string());
    }
    return out;
}

Json ref(const char* role, const char* type, const QString& id)
{
    return Json::object({{"refRole", role}, {"entityType", type}, {"entityId", id.toStdString()}});
}

} // namespace

// seedWorkorderDetail() only refers to these ids. Of the entities they name it builds just the
// alarm kDetailAlarm, inside the view; the others have to come from the store's fixture, if at
// all.
const QString PlatformSim::kDetailProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString PlatformSim::kDetailPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");
const QString PlatformSim::kDetailDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");
const QString PlatformSim::kDetailDeviceWithoutUuid = QStringLiteral("d1000000-0000-4000-8000-000000000002");
const QString PlatformSim::kDetailUnknownDevice = QStringLiteral("d9000000-0000-4000-8000-000000000009");
const QString PlatformSim::kDetailAlarm = QStringLiteral("b1000000-0000-4000-8000-000000000001");
const QString PlatformSim::kDetailGoneAlarm = QStringLiteral("b9000000-0000-4000-8000-000000000009");

// Adds one work-order view, with its files, to the store's "nop" data and returns the id. Load
// fixtures first: the people are taken from the users present, and a later load() discards the
// seeded view.
QString PlatformSim::seedWorkorderDetail(const QString& id, std::int64_t largeBytes)
{
    QStringList userIds;
    for (const Json& u : m_store.users()) {
        userIds << textOf(u.value("id", Json::object()).value("id", Json()));
    }
    // The three roles need three ids. With one user in the store, "seed-user-2" and "seed-user-3"
    // are added, which have no user record.
    while (userIds.size() < 3) {
        userIds << QStringLiteral("seed-user-%1").arg(userIds.size() + 1);
    }
    const QString creator = userIds[0];
    const QString assignee = userIds[1];
    const QString collaborator = userIds[2];
    // One day back, which leaves room for the history that follows at one-minute steps.
    const std::int64_t created = nowMs() - 86'400'000;

    Json workorder = Json::object();
    workorder["id"] = id.toStdString();
    workorder["workorderType"] = "DEVICE_MAINTENANCE";
    workorder["title"] = "Camera drift at pier 1";
    workorder["description"] = "Readings jump by 3 mm";
    workorder["status"] = "PROCESSING";
    workorder["createdBy"] = creator.toStdString();
    workorder["createTime"] = created;

    Json view = Json::object();
    view["workorder"] = workorder;
    view["creator"] = userRecord(m_store, creator);
    view["assignees"] = Json::array({userRecord(m_store, assignee)});
    view["collaborators"] = Json::array({userRecord(m_store, collaborator)});
    // Deliberately wider than the lists above: "ghost-user" is referenced as an assignee but
    // missing from "assignees", and kDetailGoneAlarm has no entry in "relatedAlarms".
    view["refs"]
        = Json::array({ref("ASSIGNEE", "USER", assignee), ref("ASSIGNEE", "USER", QStringLiteral("ghost-user")),
            ref("COLLABORATOR", "USER", collaborator), ref("RELATED", "PROJECT", kDetailProject),
            ref("RELATED", "POINT", kDetailPoint), ref("RELATED", "DEVICE", kDetailDevice),
            ref("RELATED", "DEVICE", kDetailDeviceWithoutUuid), ref("RELATED", "DEVICE", kDetailUnknownDevice),
            ref("RELATED", "ALARM", kDetailAlarm), ref("RELATED", "ALARM", kDetailGoneAlarm)});
    Json alarm = Json::object();
    alarm["id"] = Json::object({{"entityType", "ALARM"}, {"id", kDetailAlarm.toStdString()}});
    alarm["createdTime"] = created;
    alarm["type"] = "Displacement over threshold";
    alarm["originator"] = Json::object({{"entityType", "ASSET"}, {"id", kDetailPoint.toStdString()}});
    alarm["originatorName"] = "pt-0001";
    alarm["originatorLabel"] = "Pier 1";
    alarm["severity"] = "MAJOR";
    alarm["status"] = "ACTIVE_UNACK";
    alarm["acknowledged"] = false;
    alarm["cleared"] = false;
    alarm["startTs"] = created;
    alarm["endTs"] = created;
    alarm["ackTs"] = 0;
    alarm["clearTs"] = 0;
    alarm["propagate"] = true;
    alarm["details"] = Json::object();
    // The alarm is put in the view only, not in the store's alarms(), so findEntity() does not
    // find it through this seeding.
    view["relatedAlarms"] = Json::array({alarm});

    // operator[] adds a missing key as null, hence the change to an object. comment() writes
    // through this reference.
    Json& files = m_store.nop()["files"];
    if (files.is_null()) {
        files = Json::object();
    }
    std::int64_t minute = 0;
    Json history = Json::array();
    const auto event = [&](const char* type, Json fields) {
        // The common fields are set after the caller's, so they win over fields of the same name.
        // The first event is "<id>-ev-1" at `created`, the second "<id>-ev-2" a minute later.
        Json e = std::move(fields);
        e["id"] = QStringLiteral("%1-ev-%2").arg(id).arg(history.size() + 1).toStdString();
        e["workorderId"] = id.toStdString();
        e["eventType"] = type;
        e["actorUserId"] = creator.toStdString();
        e["createTime"] = created + (minute++) * 60'000;
        history.push_back(std::move(e));
    };
    // A comment whose attachment is stored as `fileName` (none: no name on the event).
    const auto comment
        = [&](const char* text, const char* fileName, QByteArray bytes, Json fileExtra = Json::object()) {
              // Takes the number that the comment's own event is about to get, since event() has
              // not yet appended it: the seventh event, "-ev-7", goes with the file "-f7".
              const QString fileId = QStringLiteral("%1-f%2").arg(id).arg(history.size() + 1);
              Json file = std::move(fileExtra);
              if (fileName) {
                  file["fileName"] = fileName;
              }
              file["contentBase64"] = bytes.toBase64().toStdString();
              files[fileId.toStdString()] = std::move(file);
              // The event carries only the attachment's id and, if given, its name. Whatever came
              // in fileExtra is kept with the stored file alone.
              Json attachment = Json::object({{"attachmentId", fileId.toStdString()}});
              if (fileName) {
                  attachment["fileName"] = fileName;
              }
              Json fields = Json::object({{"detailJson", Json::object({{"attachment", attachment}})}});
              if (text) {
                  fields["comment"] = text;
              }
              event("COMMENT", std::move(fields));
              return fileId;
          };

    event("CREATE", Json::object());
    event("ASSIGN",
        Json::object({{"entityType", "USER"}, {"entityId", assignee.toStdString()},
            {"targetUser", userRecord(m_store, assignee)}}));
    event("ADD_COLLABORATOR", Json::object({{"entityType", "USER"}, {"entityId", collaborator.toStdString()}}));
    event("ADD_REF", Json::object({{"entityType", "PROJECT"}, {"entityId", kDetailProject.toStdString()}}));
    event("SET_STATUS", Json::object({{"toStatus", "PROCESSING"}}));
    event("SET_STATUS", Json::object({{"toStatus", "WAIT_ACCEPTANCE"}}));
    comment("Checked the mount", "report.pdf", QByteArray("%PDF-1.4 report"));
    // Brings the history back to the status that the work order itself shows.
    event("SET_STATUS", Json::object({{"toStatus", "PROCESSING"}}));
    event("UPDATE",
        Json::object({{"updateTitle", "Camera drift at pier 1"}, {"updateDescription", "Readings jump by 3 mm"},
            {"updateWorkorderType", "DEVICE_MAINTENANCE"}}));
    // The download address names the program too.
    const QString exeId = QStringLiteral("%1-f%2").arg(id).arg(history.size() + 1);
    // exeId must equal the id that comment() works out for itself, so no event may be added
    // between the two. The length 4 is given because the bytes contain a zero, at which a plain C
    // string would end.
    comment("Vendor tool attached", "run.exe", QByteArray("MZ\x90\x00", 4),
        Json::object({{"downloadUrl",
            (baseUrl() + QStringLiteral("/files/") + exeId + QStringLiteral("?name=run.exe")).toStdString()}}));
    // Neither text nor name on the event; the name is found only in the stored file's
    // "downloadFileName".
    comment(nullptr, nullptr, QByteArray("no name on the event"),
        Json::object({{"downloadFileName", "named-by-download.txt"}}));
    // The name is stored with its path parts as given. The entry in `files` is keyed by the file
    // id, so the name plays no part in that key.
    comment("Where does this go", "../../escape.pdf", QByteArray("%PDF-1.4 escape"));
    // This comment is optional and shifts the numbers after it: the REMOVE_REF event below is
    // number 13 without it and 14 with it.
    if (largeBytes > 0) {
        QByteArray large(qsizetype(largeBytes), '\0');
        for (qsizetype i = 0; i < large.size(); ++i) {
            // A computable pattern (7, 138, 18, ...) lets a received copy be checked byte by byte.
            // It repeats every 251 bytes, which does not line up with power-of-two blocks, so a
            // misplaced block shows.
            large[i] = char((i * 131 + 7) % 251);
        }
        comment("Full recording", "recording.mp4", large);
    }
    // The removals are history only: the device and "ghost-user" are still listed in the view's
    // "refs".
    event("REMOVE_REF", Json::object({{"entityType", "DEVICE"}, {"entityId", kDetailUnknownDevice.toStdString()}}));
    event("UNASSIGN", Json::object({{"entityType", "USER"}, {"entityId", QStringLiteral("ghost-user").toStdString()}}));
    event("REMOVE_COLLABORATOR", Json::object({{"entityType", "USER"}, {"entityId", "ghost-user"}}));
    event("ESCALATE", Json::object());
    // Moves the history away, and event() numbers by its size, so no event can be added after
    // this.
    view["events"] = std::move(history);

    Json& list = m_store.nop()["workorders"];
    if (list.is_null()) {
        list = Json::array();
    }
    // Appended without looking for an equal id: seeding the same id twice leaves two views, while
    // their files share keys and are overwritten.
    list.push_back(std::move(view));
    return id;
}

} // namespace platformsim
