/*
 * Keeps the simulated platform's data in one JSON document, m_data, which the accessors hand out
 * by reference for reading and changing in place. emptyData() gives that document its full set of
 * sections, and load() starts from it again before handing the fixture to merge(). merge() appends
 * list records, replaces keyed entries, and passes attributes and time series through
 * setAttribute() and addTimeseries(), so that fixture data and later writes get the same keys and
 * the same order. Lookups are linear scans that return pointers into the lists, so a pointer must
 * not be kept across an append to that list.
 */
#include "sim_store.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platformsim {

namespace {

// Drives both emptyData() and merge(): a name added here starts as an empty array and is appended
// to from fixtures. The accessors repeat these names as literals, so the two must agree.
const char* const kLists[] = {"users", "assets", "devices", "relations", "alarms", "otaPackages"};

// Creates every section that the accessors name, so callers get an array or an object from them
// even before a fixture is loaded.
Json emptyData()
{
    Json data = Json::object();
    data["tenantId"] = "3f1b5c1e-0000-4000-8000-000000000001";
    for (const char* list : kLists) {
        data[list] = Json::array();
    }
    data["attributes"] = Json::object();
    data["timeseries"] = Json::object();
    data["nop"] = Json::object();
    data["sso"] = Json::object();
    data["images"] = Json::object();
    return data;
}

} // namespace

SimStore::SimStore()
    : m_data(emptyData())
{
}

SimStore::SimStore(const SimStore&) = default;
SimStore& SimStore::operator=(const SimStore&) = default;
SimStore::~SimStore() = default;

// Drops all the data, and with it whatever earlier references and record pointers referred to.
void SimStore::clear()
{
    m_data = emptyData();
}

void SimStore::load(const Json& fixture)
{
    // Clearing first also puts the default tenant id back, which then holds if the fixture brings
    // none.
    clear();
    merge(fixture);
}

// Sections that are absent or of the wrong JSON type are passed over. Records are appended without
// comparing ids, so a record merged twice is there twice, and findEntity() returns the earlier
// one.
void SimStore::merge(const Json& fixture)
{
    Json& data = *m_data;
    if (auto t = fixture.find("tenantId"); t != fixture.end() && t->is_string()) {
        data["tenantId"] = *t;
    }
    for (const char* list : kLists) {
        if (auto it = fixture.find(list); it != fixture.end() && it->is_array()) {
            for (const Json& record : *it) {
                data[list].push_back(record);
            }
        }
    }
    // Entries are replaced whole, key by key, not merged in depth: "workorders": [b] in "nop"
    // merged over "workorders": [a] leaves [b].
    for (const char* section : {"nop", "sso", "images"}) {
        if (auto it = fixture.find(section); it != fixture.end() && it->is_object()) {
            for (auto kv = it->begin(); kv != it->end(); ++kv) {
                data[section][kv.key()] = kv.value();
            }
        }
    }
    // Fixtures give attributes and time series as arrays of groups, whereas the store keeps
    // objects keyed by entity; hence the rebuild through the setters. One lastUpdateTs applies to
    // all the values of a group.
    if (auto it = fixture.find("attributes"); it != fixture.end() && it->is_array()) {
        for (const Json& group : *it) {
            const QString type = QString::fromStdString(group.value("entityType", std::string()));
            const QString id = QString::fromStdString(group.value("entityId", std::string()));
            const QString scope = QString::fromStdString(group.value("scope", std::string("SERVER_SCOPE")));
            const std::int64_t ts = group.value("lastUpdateTs", std::int64_t(1700000000000));
            const Json values = group.value("values", Json::object());
            for (auto kv = values.begin(); kv != values.end(); ++kv) {
                setAttribute(type, id, scope, kv.key(), kv.value(), ts);
            }
        }
    }
    if (auto it = fixture.find("timeseries"); it != fixture.end() && it->is_array()) {
        for (const Json& group : *it) {
            const QString type = QString::fromStdString(group.value("entityType", std::string()));
            const QString id = QString::fromStdString(group.value("entityId", std::string()));
            const Json values = group.value("values", Json::object());
            for (auto kv = values.begin(); kv != values.end(); ++kv) {
                for (const Json& point : kv.value()) {
                    // "ts" is required, and at() throws without it; a missing "value" is stored as
                    // null. Points may come in any order, since addTimeseries() sorts.
                    addTimeseries(type, id, kv.key(), point.value("value", Json()), point.at("ts").get<std::int64_t>());
                }
            }
        }
    }
    // Comes after the tenant id was taken over, because generated alarms copy the current
    // tenantId().
    if (auto it = fixture.find("generatedAlarms"); it != fixture.end() && it->is_array()) {
        for (const Json& spec : *it) {
            generateAlarms(spec);
        }
    }
}

void SimStore::generateAlarms(const Json& spec)
{
    const int count = spec.value("count", 0);
    const std::string status = spec.value("status", std::string("ACTIVE_UNACK"));
    // The underscore matters: "ACTIVE_UNACK" also ends in "ACK", but not in "_ACK". "CLEARED_ACK"
    // sets both flags.
    const bool acknowledged = status.ends_with("_ACK");
    const bool cleared = status.starts_with("CLEARED");
    const std::int64_t start = spec.value("startTs", std::int64_t(1735689600000));
    for (int i = 0; i < count; ++i) {
        // Widened before multiplying, as an int product would overflow from i = 35792 on. The
        // third alarm (i = 2) starts at start + 120000 and, for "CLEARED_ACK", has ackTs start +
        // 121000 and clearTs start + 122000.
        const std::int64_t ts = start + static_cast<std::int64_t>(i) * 60000;
        Json alarm = Json::object();
        Json id = Json::object();
        id["id"] = newUuid().toStdString();
        id["entityType"] = "ALARM";
        alarm["id"] = id;
        alarm["createdTime"] = ts;
        Json tenant = Json::object();
        tenant["id"] = tenantId().toStdString();
        tenant["entityType"] = "TENANT";
        alarm["tenantId"] = tenant;
        alarm["type"] = spec.value("type", std::string("Displacement high"));
        // The one required field of a spec: at() throws when it is missing, though only if count
        // is at least 1.
        alarm["originator"] = spec.at("originator");
        alarm["severity"] = spec.value("severity", std::string("MAJOR"));
        alarm["status"] = status;
        alarm["acknowledged"] = acknowledged;
        alarm["cleared"] = cleared;
        alarm["startTs"] = ts;
        alarm["endTs"] = ts;
        alarm["ackTs"] = acknowledged ? ts + 1000 : 0;
        alarm["clearTs"] = cleared ? ts + 2000 : 0;
        alarm["assignTs"] = 0;
        alarm["propagate"] = true;
        alarm["propagateToOwner"] = false;
        alarm["propagateToTenant"] = false;
        alarm["propagateRelationTypes"] = Json::array();
        alarms().push_back(std::move(alarm));
    }
}

QString SimStore::tenantId() const
{
    // Relies on "tenantId" being a string at all times: emptyData() sets one, and merge() takes
    // over strings only.
    return QString::fromStdString((*m_data)["tenantId"].get<std::string>());
}

Json& SimStore::users()
{
    return (*m_data)["users"];
}

Json& SimStore::assets()
{
    return (*m_data)["assets"];
}

Json& SimStore::devices()
{
    return (*m_data)["devices"];
}

Json& SimStore::relations()
{
    return (*m_data)["relations"];
}

Json& SimStore::alarms()
{
    return (*m_data)["alarms"];
}

Json& SimStore::otaPackages()
{
    return (*m_data)["otaPackages"];
}

Json& SimStore::attributes()
{
    return (*m_data)["attributes"];
}

Json& SimStore::timeseries()
{
    return (*m_data)["timeseries"];
}

Json& SimStore::nop()
{
    return (*m_data)["nop"];
}

Json& SimStore::sso()
{
    return (*m_data)["sso"];
}

Json& SimStore::images()
{
    return (*m_data)["images"];
}

// The type is matched in any letter case, the id exactly. Types without a list here, such as
// "TENANT", give nullptr, as does an id that no record has.
Json* SimStore::findEntity(const QString& entityType, const QString& id)
{
    Json* list = nullptr;
    const QString type = entityType.toUpper();
    if (type == QLatin1String("ASSET")) {
        list = &assets();
    } else if (type == QLatin1String("DEVICE")) {
        list = &devices();
    } else if (type == QLatin1String("ALARM")) {
        list = &alarms();
    } else if (type == QLatin1String("OTA_PACKAGE")) {
        list = &otaPackages();
    } else if (type == QLatin1String("USER")) {
        list = &users();
    } else {
        return nullptr;
    }
    const std::string wanted = id.toStdString();
    for (Json& record : *list) {
        auto rid = record.find("id");
        if (rid != record.end() && rid->is_object() && rid->value("id", std::string()) == wanted) {
            return &record;
        }
    }
    return nullptr;
}

// Id and email are compared in one pass, so the first user in list order that matches either way
// is returned. Both comparisons are case-sensitive.
Json* SimStore::findUser(const QString& userIdOrEmail)
{
    const std::string wanted = userIdOrEmail.toStdString();
    for (Json& user : users()) {
        const auto id = user.find("id");
        if ((id != user.end() && id->is_object() && id->value("id", std::string()) == wanted)
            || user.value("email", std::string()) == wanted) {
            return &user;
        }
    }
    return nullptr;
}

Json* SimStore::findUserOrFirst(const QString& userIdOrEmail)
{
    // The empty text is dealt with before the search because findUser() would compare it with the
    // records, where a missing email reads as empty.
    if (!userIdOrEmail.isEmpty()) {
        return findUser(userIdOrEmail);
    }
    return users().empty() ? nullptr : &users()[0];
}

void SimStore::setAttribute(const QString& entityType, const QString& id, const QString& scope, const std::string& key,
    const Json& value, std::int64_t ts)
{
    Json entry = Json::object();
    entry["value"] = value;
    entry["lastUpdateTs"] = ts;
    // operator[] creates the entity and scope levels when they are missing. An existing value is
    // replaced whatever its timestamp, so an older ts can overwrite a newer one.
    attributes()[entityKey(entityType, id).toStdString()][scope.toStdString()][key] = std::move(entry);
}

// Keeps each series newest first, which lets readers take element 0 as the latest point. Adding
// 200 to a series at 300, 100 gives 300, 200, 100.
void SimStore::addTimeseries(
    const QString& entityType, const QString& id, const std::string& key, const Json& value, std::int64_t ts)
{
    Json& series = timeseries()[entityKey(entityType, id).toStdString()][key];
    // A key just created by operator[] is null, so the first point turns it into an array.
    if (!series.is_array()) {
        series = Json::array();
    }
    Json point = Json::object();
    point["ts"] = ts;
    point["value"] = value;
    series.push_back(std::move(point));
    // A point with a timestamp already present does not replace the old one; the stable sort
    // leaves it behind the earlier one.
    std::stable_sort(series.begin(), series.end(),
        [](const Json& a, const Json& b) { return a["ts"].get<std::int64_t>() > b["ts"].get<std::int64_t>(); });
}

// Upper-cases the type only: "device" and "ab" give "DEVICE:ab". Code that reads attributes() or
// timeseries() has to build its keys with this, or it misses entries.
QString SimStore::entityKey(const QString& entityType, const QString& id)
{
    return entityType.toUpper() + QLatin1Char(':') + id;
}

QString SimStore::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace platformsim
