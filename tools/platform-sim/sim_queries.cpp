// The entity and alarm data queries of the simulated platform: the filters, key
// filters, text search, sort and paging that the client sends, over the store.
#include "platform_sim.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace platformsim {

using namespace detail;

namespace {

// Answers two POST queries, one for entities and one for alarms, from the simulator's store. Both
// go through matchingEntities, which picks candidates by the entityFilter and then drops those
// that fail the keyFilters. The entity handler adds a text search and an optional sort, while the
// alarm handler joins the surviving entities to their alarms and sorts those by creation time.
// Both end in page, which builds JSON only for the rows of the requested page. Rows hold raw
// pointers into the store, so its lists must not change between filtering and the finished reply.
struct EntityRef {
    QString type; // "ASSET", "DEVICE"
    // Not owned: it points at the store's own Json, so a write through it changes the store.
    Json* record;
};

QString nameOf(const Json& record)
{
    return QString::fromStdString(record.value("name", std::string()));
}

std::vector<EntityRef> entitiesOfType(SimStore& store, const QString& type)
{
    std::vector<EntityRef> out;
    // Any other type leaves the pointer null, and the caller gets an empty list rather than an
    // error.
    Json* list = type == QLatin1String("ASSET") ? &store.assets()
        : type == QLatin1String("DEVICE")       ? &store.devices()
                                                : nullptr;
    if (list) {
        for (Json& record : *list) {
            out.push_back({type, &record});
        }
    }
    return out;
}

// Walks the relations breadth first, one level per pass, starting from the root entity. For
// relations A to B and B to C with direction FROM and root A, maxLevel 1 gives B and maxLevel 2
// gives B and then C. With any other direction the walk goes from the "to" end towards the "from"
// end.
std::vector<EntityRef> relatedEntities(SimStore& store, const Json& filter)
{
    const Json& root = filter.at("rootEntity");
    const bool fromRoot = filter.value("direction", std::string("FROM")) == "FROM";
    // A maxLevel of zero or less is read as 1, so the direct relations are always followed.
    const int maxLevel = std::max(1, filter.value("maxLevel", 1));
    const bool lastOnly = filter.value("fetchLastLevelOnly", false);
    std::vector<EntityRef> out;
    std::set<std::string> seen;
    std::vector<Json> frontier {root};
    for (int level = 1; level <= maxLevel && !frontier.empty(); ++level) {
        std::vector<Json> next;
        for (const Json& node : frontier) {
            for (const Json& rel : store.relations()) {
                const Json& near = fromRoot ? rel["from"] : rel["to"];
                const Json& far = fromRoot ? rel["to"] : rel["from"];
                if (near.value("id", std::string()) != node.value("id", std::string())) {
                    continue;
                }
                const std::string key = far.value("entityType", std::string()) + ":" + far.value("id", std::string());
                // An entity reachable by several paths is taken once, at the first level that
                // reaches it. This also stops relations that form a loop from feeding the frontier
                // again and again.
                if (!seen.insert(key).second) {
                    continue;
                }
                // Queued before the record is looked up, so the walk continues through an entity
                // for which the store has no record.
                next.push_back(far);
                const QString type = QString::fromStdString(far.value("entityType", std::string()));
                Json* record = store.findEntity(type, QString::fromStdString(far.value("id", std::string())));
                // With fetchLastLevelOnly, entities met on the way are walked through but not
                // returned: for A to B to C and maxLevel 2, only C comes back.
                if (record && (!lastOnly || level == maxLevel)) {
                    out.push_back({type, record});
                }
            }
        }
        frontier = std::move(next);
    }
    return out;
}

// Chooses the candidates by the filter's "type". Name prefixes ignore case, and an empty prefix
// keeps every entity of the wanted type.
std::vector<EntityRef> filterEntities(SimStore& store, const Json& filter)
{
    const std::string type = filter.value("type", std::string());
    std::vector<EntityRef> out;
    if (type == "entityType") {
        return entitiesOfType(store, QString::fromStdString(filter.value("entityType", std::string())));
    }
    if (type == "entityName") {
        const QString prefix = QString::fromStdString(filter.value("entityNameFilter", std::string()));
        for (EntityRef& e : entitiesOfType(store, QString::fromStdString(filter.value("entityType", std::string())))) {
            if (nameOf(*e.record).startsWith(prefix, Qt::CaseInsensitive)) {
                out.push_back(e);
            }
        }
        return out;
    }
    if (type == "assetType" || type == "deviceType") {
        const bool assets = type == "assetType";
        const Json types = filter.value(assets ? "assetTypes" : "deviceTypes", Json::array());
        const QString prefix = QString::fromStdString(filter.value("assetNameFilter", std::string()));
        for (EntityRef& e : entitiesOfType(store, assets ? QStringLiteral("ASSET") : QStringLiteral("DEVICE"))) {
            // The type must equal one of the listed values exactly, case included; an absent or
            // empty list matches no entity.
            const bool typeMatches = std::find(types.begin(), types.end(), (*e.record)["type"]) != types.end();
            if (typeMatches && nameOf(*e.record).startsWith(prefix, Qt::CaseInsensitive)) {
                out.push_back(e);
            }
        }
        return out;
    }
    if (type == "relationsQuery") {
        return relatedEntities(store, filter);
    }
    // Also reached when the filter has no "type" at all, since that reads as an empty string.
    throw std::runtime_error("unsupported entity filter " + type);
}

// An attribute of any scope (ATTRIBUTE) or of one scope; nullptr when absent.
const Json* attributeOf(SimStore& store, const EntityRef& e, const std::string& key, const std::string& keyType)
{
    const std::string entity = SimStore::entityKey(e.type, idOf(*e.record)).toStdString();
    auto byEntity = store.attributes().find(entity);
    if (byEntity == store.attributes().end()) {
        return nullptr;
    }
    static const std::map<std::string, std::string> kScopes = {{"CLIENT_ATTRIBUTE", "CLIENT_SCOPE"},
        {"SHARED_ATTRIBUTE", "SHARED_SCOPE"}, {"SERVER_ATTRIBUTE", "SERVER_SCOPE"}};
    // A keyType outside the map, such as ATTRIBUTE, finds no entry, and then no scope is skipped:
    // the first scope that holds the key supplies the value.
    auto wantedScope = kScopes.find(keyType);
    for (auto scope = byEntity->begin(); scope != byEntity->end(); ++scope) {
        if (wantedScope != kScopes.end() && scope.key() != wantedScope->second) {
            continue;
        }
        auto value = scope->find(key);
        if (value != scope->end()) {
            // Points into the store, so it is valid only while the attributes stay unchanged.
            return &*value;
        }
    }
    return nullptr;
}

// {"ts", "value"} of one key of a row, with the value as text (as the platform sends it).
Json latestOf(SimStore& store, const EntityRef& e, const Json& entityKey)
{
    const std::string keyType = entityKey.value("type", std::string());
    const std::string key = entityKey.value("key", std::string());
    Json out = Json::object();
    // These defaults stay when the key is not found. "value" must be a string in every case,
    // because the key filters and the sort read it with get<std::string>().
    out["ts"] = 0;
    out["value"] = "";
    if (keyType == "ENTITY_FIELD") {
        if (key == "createdTime") {
            out["value"] = textOf(e.record->value("createdTime", Json())).toStdString();
        } else if (e.record->contains(key)) {
            out["value"] = textOf((*e.record)[key]).toStdString();
        }
        // Entity fields carry no time of their own, so the record's creation time stands in, or 0
        // without one.
        out["ts"] = e.record->value("createdTime", std::int64_t(0));
    } else if (keyType == "TIME_SERIES") {
        const std::string entity = SimStore::entityKey(e.type, idOf(*e.record)).toStdString();
        auto byEntity = store.timeseries().find(entity);
        if (byEntity != store.timeseries().end()) {
            auto series = byEntity->find(key);
            if (series != byEntity->end() && !series->empty()) {
                // Only the first point is read, so a series must be kept newest first for this to
                // be the latest value.
                out["ts"] = (*series)[0]["ts"];
                out["value"] = textOf((*series)[0]["value"]).toStdString();
            }
        }
    } else if (const Json* attribute = attributeOf(store, e, key, keyType)) {
        // Every key type other than ENTITY_FIELD and TIME_SERIES is looked up as an attribute, and
        // the time is that of its last update.
        out["ts"] = (*attribute)["lastUpdateTs"];
        out["value"] = textOf((*attribute)["value"]).toStdString();
    }
    return out;
}

// All evaluated filters must hold; the first mismatch drops the entity. An empty filter list
// accepts everything.
bool keyFiltersMatch(SimStore& store, const EntityRef& e, const Json& keyFilters, const QString& userId)
{
    for (const Json& filter : keyFilters) {
        const Json& predicate = filter.at("predicate");
        // Only STRING predicates with EQUAL are evaluated; others are passed over and do not
        // narrow the result.
        if (predicate.value("type", std::string()) != "STRING"
            || predicate.value("operation", std::string()) != "EQUAL") {
            continue;
        }
        const Json& value = predicate.at("value");
        QString wanted = QString::fromStdString(value.value("defaultValue", std::string()));
        // A dynamic value replaces the default only if the call has a user, the user is found and
        // the attribute exists in some scope. With default "A" and a user attribute "B" the filter
        // wants "B"; without that attribute it still wants "A".
        if (value.contains("dynamicValue") && value["dynamicValue"].is_object() && !userId.isEmpty()) {
            const Json& dynamic = value["dynamicValue"];
            EntityRef user {QStringLiteral("USER"), store.findUser(userId)};
            if (user.record) {
                if (const Json* a
                    = attributeOf(store, user, dynamic.value("sourceAttribute", std::string()), "ATTRIBUTE")) {
                    wanted = textOf((*a)["value"]);
                }
            }
        }
        if (wanted.isEmpty()) {
            continue; // an empty value asks for nothing
        }
        // A key the entity lacks reads as empty text, which cannot equal the non-empty wanted
        // value, so such an entity is dropped.
        const Json actual = latestOf(store, e, filter.at("key"));
        const Qt::CaseSensitivity cs = predicate.value("ignoreCase", false) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (QString::fromStdString(actual["value"].get<std::string>()).compare(wanted, cs) != 0) {
            return false;
        }
    }
    return true;
}

bool textMatches(const EntityRef& e, const QString& search)
{
    if (search.isEmpty()) {
        return true;
    }
    for (const char* key : {"name", "label", "type"}) {
        // The contains check matters because operator[] on a non-const Json object would insert a
        // null member into the stored record.
        const Json* v = e.record->contains(key) ? &(*e.record)[key] : nullptr;
        if (v && v->is_string()
            && QString::fromStdString(v->get<std::string>()).contains(search, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

template <typename Row>
Json page(std::vector<Row> rows, const Json& pageLink, const std::function<Json(const Row&)>& toJson)
{
    // At least 1, which also keeps the totalPages division below from dividing by zero.
    const int pageSize = std::max(1, pageLink.value("pageSize", 10));
    const int pageIndex = std::max(0, pageLink.value("page", 0));
    Json data = Json::array();
    // With 25 rows, pageSize 10 and page 2, this copies rows 20 to 24. A page past the end gives
    // empty data but still reports the true totals.
    for (std::size_t i = static_cast<std::size_t>(pageIndex) * pageSize;
         i < rows.size() && i < static_cast<std::size_t>(pageIndex + 1) * pageSize; ++i) {
        data.push_back(toJson(rows[i]));
    }
    const auto total = static_cast<std::int64_t>(rows.size());
    Json reply = Json::object();
    reply["data"] = std::move(data);
    // Rounds up: 25 rows at 10 per page give 34 / 10 = 3 pages, and no rows give 9 / 10 = 0.
    reply["totalPages"] = (total + pageSize - 1) / pageSize;
    reply["totalElements"] = total;
    reply["hasNext"] = static_cast<std::int64_t>(pageIndex + 1) * pageSize < total;
    return reply;
}

Json latestBlock(SimStore& store, const EntityRef& e, const Json& query)
{
    Json latest = Json::object();
    for (const char* list : {"entityFields", "latestValues"}) {
        for (const Json& key : query.value(list, Json::array())) {
            // Results nest by key type and then key name, so a key requested in both lists appears
            // once.
            latest[key.value("type", std::string())][key.value("key", std::string())] = latestOf(store, e, key);
        }
    }
    return latest;
}

// The entityFilter is required and at() throws without it, while keyFilters may be absent.
std::vector<EntityRef> matchingEntities(SimStore& store, const Json& query, const QString& userId)
{
    std::vector<EntityRef> rows;
    const Json keyFilters = query.value("keyFilters", Json::array());
    for (EntityRef& e : filterEntities(store, query.at("entityFilter"))) {
        if (keyFiltersMatch(store, e, keyFilters, userId)) {
            rows.push_back(e);
        }
    }
    return rows;
}

// Treats cleared and acknowledged as two independent questions; one that the list does not mention
// accepts both answers. ["ACTIVE"] keeps active alarms whether acknowledged or not, ["ACTIVE",
// "UNACK"] keeps only active unacknowledged ones, and an empty list keeps all.
bool alarmStatusMatches(const Json& alarm, const Json& statusList)
{
    const bool cleared = alarm.value("cleared", false);
    const bool acked = alarm.value("acknowledged", false);
    bool clearedWanted[2] = {true, true}; // [active, cleared]
    bool ackWanted[2] = {true, true}; // [unack, ack]
    std::set<std::string> statuses;
    for (const Json& s : statusList) {
        statuses.insert(s.get<std::string>());
    }
    if (statuses.count("ACTIVE") || statuses.count("CLEARED")) {
        clearedWanted[0] = statuses.count("ACTIVE") > 0;
        clearedWanted[1] = statuses.count("CLEARED") > 0;
    }
    if (statuses.count("ACK") || statuses.count("UNACK")) {
        ackWanted[0] = statuses.count("UNACK") > 0;
        ackWanted[1] = statuses.count("ACK") > 0;
    }
    return clearedWanted[cleared ? 1 : 0] && ackWanted[acked ? 1 : 0];
}

} // namespace

// Both handlers capture nothing and take the store and user from the call. Filtering and sorting
// must come before paging, because a page is cut by row position.
void PlatformSim::addQueryEndpoints()
{
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"), [](SimCall& call) {
        const Json query = call.request.json();
        const Json pageLink = query.value("pageLink", Json::object());
        const QString search = QString::fromStdString(pageLink.value("textSearch", std::string()));
        std::vector<EntityRef> rows;
        for (EntityRef& e : matchingEntities(call.store, query, call.userId())) {
            if (textMatches(e, search)) {
                rows.push_back(e);
            }
        }
        if (pageLink.contains("sortOrder")) {
            const Json sortKey = pageLink["sortOrder"].at("key");
            const bool descending = pageLink["sortOrder"].value("direction", std::string("ASC")) == "DESC";
            SimStore& store = call.store;
            // A stable sort leaves rows with equal values in filter order, so ties fall the same
            // way on each page request over unchanged data.
            std::stable_sort(rows.begin(), rows.end(), [&](const EntityRef& a, const EntityRef& b) {
                // Values compare as text, so "10" sorts before "9".
                const QString av = QString::fromStdString(latestOf(store, a, sortKey)["value"].get<std::string>());
                const QString bv = QString::fromStdString(latestOf(store, b, sortKey)["value"].get<std::string>());
                // Descending swaps the operands instead of negating the result, so equal values
                // still compare as neither less, as the sort requires.
                return descending ? bv < av : av < bv;
            });
        }
        SimStore& store = call.store;
        return SimResponse::json(page<EntityRef>(rows, pageLink, [&](const EntityRef& e) {
            Json row = Json::object();
            row["entityId"] = idObject(e.type, idOf(*e.record));
            row["latest"] = latestBlock(store, e, query);
            row["timeseries"] = Json::object();
            return row;
        }));
    });

    endpoint(QStringLiteral("POST"), QStringLiteral("/api/alarmsQuery/find"), [](SimCall& call) {
        const Json query = call.request.json();
        const Json pageLink = query.value("pageLink", Json::object());
        const Json statusList = pageLink.value("statusList", Json::array());
        const Json severityList = pageLink.value("severityList", Json::array());
        const QString search = QString::fromStdString(pageLink.value("textSearch", std::string()));
        struct AlarmRow {
            EntityRef entity;
            // Points into the store's alarm list, like the entity's record pointer.
            const Json* alarm;
        };
        std::vector<AlarmRow> rows;
        for (EntityRef& e : matchingEntities(call.store, query, call.userId())) {
            const std::string id = idOf(*e.record).toStdString();
            for (const Json& alarm : call.store.alarms()) {
                // An alarm is tied to its entity by the originator's id alone; the entity type is
                // not compared.
                if (alarm.at("originator").value("id", std::string()) != id || !alarmStatusMatches(alarm, statusList)) {
                    continue;
                }
                // An empty severity list lets every severity through.
                if (!severityList.empty()
                    && std::find(severityList.begin(), severityList.end(), alarm["severity"]) == severityList.end()) {
                    continue;
                }
                // The search text may occur in either the alarm type or the originator's name; the
                // alarm is dropped only when both lack it.
                if (!search.isEmpty()
                    && !QString::fromStdString(alarm.value("type", std::string())).contains(search, Qt::CaseInsensitive)
                    && !nameOf(*e.record).contains(search, Qt::CaseInsensitive)) {
                    continue;
                }
                rows.push_back({e, &alarm});
            }
        }
        // Newest alarms come first unless the client explicitly asks for ASC.
        const bool ascending
            = pageLink.contains("sortOrder") && pageLink["sortOrder"].value("direction", std::string("DESC")) == "ASC";
        std::stable_sort(rows.begin(), rows.end(), [ascending](const AlarmRow& a, const AlarmRow& b) {
            const auto at = a.alarm->value("createdTime", std::int64_t(0));
            const auto bt = b.alarm->value("createdTime", std::int64_t(0));
            return ascending ? at < bt : bt < at;
        });
        SimStore& store = call.store;
        return SimResponse::json(page<AlarmRow>(rows, pageLink, [&](const AlarmRow& r) {
            // A copy, so the fields added below go into the reply and not into the stored alarm.
            Json row = *r.alarm;
            row["originatorName"] = nameOf(*r.entity.record).toStdString();
            row["entityId"] = idObject(r.entity.type, idOf(*r.entity.record));
            // The latest values belong to the originating entity, not to the alarm.
            row["latest"] = latestBlock(store, r.entity, query);
            return row;
        }));
    });
}

} // namespace platformsim
