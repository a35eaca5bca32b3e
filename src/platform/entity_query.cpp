/*
 * Writes entity and alarm queries as JSON and reads the rows that come back. A query is assembled
 * from the inside out: keys, predicates and filters each write their own object, the count query
 * joins the entity filter with the key filters, and the data queries add a page link and the
 * wanted columns to that. Replies go the other way, from a page to its rows to their nested value
 * maps, with the JSON path carried along so that an error names the offending key. The helpers at
 * the top hold the parts that entity and alarm versions share.
 */
#include "platform/entity_query.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

namespace {

// An unset list and an empty one both come out as [], so the receiver cannot tell them apart and
// the key that holds the list is still written.
template <typename T> Json listJson(const std::optional<std::vector<T>>& items)
{
    Json out = Json::array();
    if (items) {
        for (const T& item : *items) {
            out.push_back(item.toJson());
        }
    }
    return out;
}

// Writes the wire texts of the values in list order, duplicates included; an empty list gives [].
template <PlatformEnum E> Json enumListJson(const std::vector<E>& items)
{
    Json out = Json::array();
    for (E item : items) {
        out.push_back(toShortString(item).toStdString());
    }
    return out;
}

// Starts the object of an entity filter. The "type" text tells the filter kinds apart, since
// several of them share keys such as "entityType".
Json filterHead(EntityFilterType type)
{
    Json out = Json::object();
    out["type"] = toShortString(type).toStdString();
    return out;
}

// Adds the paging keys to an object the caller has already made, so the alarm link can put its own
// lists beside them. Note that the member isDynamic travels under the key "dynamic".
void writePageLink(Json& out, const EntityDataPageLink& link)
{
    out["pageSize"] = link.pageSize;
    out["page"] = link.page;
    putOptional(out, "textSearch", link.textSearch);
    // Without a sort order the key is left out altogether rather than written as null.
    if (link.sortOrder) {
        out["sortOrder"] = link.sortOrder->toJson();
    }
    out["dynamic"] = link.isDynamic;
}

// Column selection common to entity and alarm queries. Both keys are written even when the caller
// asked for no columns, as listJson turns an unset list into [].
void writeDataQuery(
    Json& out, const std::optional<std::vector<EntityKey>>& fields, const std::optional<std::vector<EntityKey>>& latest)
{
    out["entityFields"] = listJson(fields);
    out["latestValues"] = listJson(latest);
}

// Reads a two-level object, key type on the outside and key name on the inside: a "temperature"
// value listed under some type ends up at latest[type]["temperature"]. The reader passed in must
// stand on the row that holds "latest".
LatestValues readLatest(const JsonObjectReader& r)
{
    LatestValues latest;
    const Json* object = r.object("latest");
    // A row without latest values is valid and gives an empty map.
    if (!object) {
        return latest;
    }
    JsonObjectReader types(*object, r.pathOf("latest"));
    for (auto it = object->begin(); it != object->end(); ++it) {
        const std::string typePath = types.pathOf(it.key());
        // A key type the client does not know fails the whole row instead of being skipped, so a
        // new type on the platform has to be added to EntityKeyType first.
        const EntityKeyType type = requireEnumFromText<EntityKeyType>(QString::fromStdString(it.key()), typePath);
        JsonObjectReader keys(*it, typePath);
        // Creates the entry for the type even if its inner object is empty, so a type being
        // present in the map does not mean that it has values.
        auto& values = latest[type];
        for (auto kv = it->begin(); kv != it->end(); ++kv) {
            values[QString::fromStdString(kv.key())] = TsValue::fromJson(*kv, keys.pathOf(kv.key()));
        }
    }
    return latest;
}

// Display text only, in the order the maps iterate: {type: {key: value, key: value}}. No value is
// quoted or escaped, so the text is not meant to be parsed.
QString latestText(const LatestValues& latest)
{
    QStringList parts;
    for (const auto& [type, values] : latest) {
        QStringList inner;
        for (const auto& [key, value] : values) {
            inner << key + QStringLiteral(": ") + value.toString();
        }
        parts << toShortString(type) + QStringLiteral(": {") + inner.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Looks up the type and then the key, and gives nothing when either is missing. It uses find
// because the map is const and a lookup must not add entries.
std::optional<QString> latestOf(const LatestValues& latest, const QString& key, EntityKeyType type)
{
    auto byType = latest.find(type);
    if (byType == latest.end()) {
        return std::nullopt;
    }
    auto value = byType->second.find(key);
    if (value == byType->second.end()) {
        return std::nullopt;
    }
    return value->second.value;
}

} // namespace

EntityKeyType entityKeyTypeFromString(const QString& text)
{
    return requireEnumFromText<EntityKeyType>(text, "EntityKeyType");
}

Json EntityKey::toJson() const
{
    Json out = Json::object();
    out["type"] = toShortString(type).toStdString();
    putText(out, "key", key);
    return out;
}

QString EntityKey::toString() const
{
    return TextForm(QStringLiteral("EntityKey")).field("type", type).field("key", key).str();
}

Json EntityDataSortOrder::toJson() const
{
    Json out = Json::object();
    out["key"] = key.toJson();
    out["direction"] = toShortString(direction).toStdString();
    return out;
}

QString EntityDataSortOrder::toString() const
{
    return TextForm(QStringLiteral("EntityDataSortOrder")).field("key", key).field("direction", direction).str();
}

// Same size, search text and order, one page further: page 0 of size 20 leads to page 1 of size
// 20. The link itself is left unchanged.
EntityDataPageLink EntityDataPageLink::nextPageLink() const
{
    EntityDataPageLink next;
    next.pageSize = pageSize;
    next.page = page + 1;
    next.textSearch = textSearch;
    next.sortOrder = sortOrder;
    // The flag is not inherited: the follow-up link goes out with "dynamic": false even when this
    // one was dynamic.
    next.isDynamic = false;
    return next;
}

Json EntityDataPageLink::toJson() const
{
    Json out = Json::object();
    writePageLink(out, *this);
    return out;
}

QString EntityDataPageLink::toString() const
{
    return TextForm(QStringLiteral("EntityDataPageLink"))
        .field("pageSize", pageSize)
        .field("page", page)
        .field("textSearch", textSearch)
        .field("sortOrder", sortOrder)
        .field("isDynamic", isDynamic)
        .str();
}

// Overlays the base part of a new alarm link with the result of the base version, then copies the
// alarm lists, which the base version knows nothing about. A paging field added to the base class
// needs carrying only there; a new alarm field needs a line here.
AlarmDataPageLink AlarmDataPageLink::nextPageLink() const
{
    AlarmDataPageLink next;
    static_cast<EntityDataPageLink&>(next) = EntityDataPageLink::nextPageLink();
    next.statusList = statusList;
    next.severityList = severityList;
    return next;
}

Json AlarmDataPageLink::toJson() const
{
    Json out = Json::object();
    writePageLink(out, *this);
    // The status list is written even when empty, whereas the severity list is optional and its
    // key is missing when unset.
    out["statusList"] = enumListJson(statusList);
    if (severityList) {
        out["severityList"] = enumListJson(*severityList);
    }
    return out;
}

QString AlarmDataPageLink::toString() const
{
    return TextForm(QStringLiteral("AlarmDataPageLink"))
        .field("pageSize", pageSize)
        .field("page", page)
        .field("textSearch", textSearch)
        .field("sortOrder", sortOrder)
        .field("isDynamic", isDynamic)
        .field("statusList", statusList)
        .field("severityList", severityList)
        .str();
}

Json DynamicValue::toJson() const
{
    Json out = Json::object();
    out["sourceType"] = toShortString(sourceType).toStdString();
    putText(out, "sourceAttribute", sourceAttribute);
    out["inherit"] = inherit;
    return out;
}

QString DynamicValue::toString() const
{
    return TextForm(QStringLiteral("DynamicValue"))
        .field("sourceType", sourceType)
        .field("sourceAttribute", sourceAttribute)
        .field("inherit", inherit)
        .str();
}

Json FilterPredicateValue::toJson() const
{
    Json out = Json::object();
    putText(out, "defaultValue", defaultValue);
    // Written unconditionally, so a predicate value carries its dynamic part even if the caller
    // only set a default.
    out["dynamicValue"] = dynamicValue.toJson();
    return out;
}

QString FilterPredicateValue::toString() const
{
    return TextForm(QStringLiteral("FilterPredicateValue"))
        .field("defaultValue", defaultValue)
        .field("dynamicValue", dynamicValue)
        .str();
}

// Nests the value object, with its default and dynamic parts, under "value"; the operation and
// case handling stay beside it.
Json StringFilterPredicate::toJson() const
{
    Json out = Json::object();
    out["type"] = toShortString(getType()).toStdString();
    out["operation"] = toShortString(operation).toStdString();
    out["value"] = value.toJson();
    out["ignoreCase"] = ignoreCase;
    return out;
}

QString StringFilterPredicate::toString() const
{
    return TextForm(QStringLiteral("StringFilterPredicate"))
        .field("operation", operation)
        .field("value", value)
        .field("ignoreCase", ignoreCase)
        .str();
}

Json KeyFilter::toJson() const
{
    Json out = Json::object();
    out["key"] = key.toJson();
    out["valueType"] = toShortString(valueType).toStdString();
    // A filter without a predicate keeps the key with a JSON null, because a default-constructed
    // Json is null. The check also guards the dereference.
    out["predicate"] = predicate ? predicate->toJson() : Json();
    return out;
}

QString KeyFilter::toString() const
{
    return TextForm(QStringLiteral("KeyFilter"))
        .field("key", key)
        .field("valueType", valueType)
        .field("predicate", predicate ? predicate->toString() : QStringLiteral("null"))
        .str();
}

Json EntityTypeFilter::toJson() const
{
    Json out = filterHead(getType());
    out["entityType"] = toShortString(entityType).toStdString();
    return out;
}

QString EntityTypeFilter::toString() const
{
    return TextForm(QStringLiteral("EntityTypeFilter")).field("entityType", entityType).str();
}

Json EntityNameFilter::toJson() const
{
    Json out = filterHead(getType());
    out["entityType"] = toShortString(entityType).toStdString();
    putText(out, "entityNameFilter", entityNameFilter);
    return out;
}

QString EntityNameFilter::toString() const
{
    return TextForm(QStringLiteral("EntityNameFilter"))
        .field("entityType", entityType)
        .field("entityNameFilter", entityNameFilter)
        .str();
}

Json AssetTypeFilter::toJson() const
{
    Json out = filterHead(getType());
    putOptional(out, "assetNameFilter", assetNameFilter);
    out["assetTypes"] = recordjson::texts(assetTypes);
    return out;
}

QString AssetTypeFilter::toString() const
{
    return TextForm(QStringLiteral("AssetTypeFilter"))
        .field("assetTypes", assetTypes)
        .field("assetNameFilter", assetNameFilter)
        .str();
}

Json DeviceTypeFilter::toJson() const
{
    Json out = filterHead(getType());
    out["deviceTypes"] = recordjson::texts(deviceTypes);
    return out;
}

QString DeviceTypeFilter::toString() const
{
    return TextForm(QStringLiteral("DeviceTypeFilter")).field("deviceTypes", deviceTypes).str();
}

// The root entity is written as a full id object, type and UUID, since relations may start from
// any kind of entity. The level count goes out as it stands, with no range check.
Json RelationsQueryFilter::toJson() const
{
    Json out = filterHead(getType());
    out["rootEntity"] = rootEntity.toJson();
    out["direction"] = toShortString(direction).toStdString();
    out["maxLevel"] = maxLevel;
    out["fetchLastLevelOnly"] = fetchLastLevelOnly;
    return out;
}

QString RelationsQueryFilter::toString() const
{
    return TextForm(QStringLiteral("RelationsQueryFilter"))
        .field("rootEntity", rootEntity)
        .field("direction", direction)
        .field("maxLevel", maxLevel)
        .field("fetchLastLevelOnly", fetchLastLevelOnly)
        .str();
}

// Common part of the query kinds: the data queries call this and add their keys to the result. A
// missing entity filter becomes null, and missing key filters become [].
Json EntityCountQuery::toJson() const
{
    Json out = Json::object();
    out["entityFilter"] = entityFilter ? entityFilter->toJson() : Json();
    out["keyFilters"] = listJson(keyFilters);
    return out;
}

Json EntityDataQuery::toJson() const
{
    // The class name in front is essential: a plain toJson() would call this method again without
    // end.
    Json out = EntityCountQuery::toJson();
    out["pageLink"] = pageLink.toJson();
    writeDataQuery(out, entityFields, latestValues);
    return out;
}

QString EntityDataQuery::toString() const
{
    return TextForm(QStringLiteral("EntityDataQuery"))
        .field("entityFilter", entityFilter ? entityFilter->toString() : QStringLiteral("null"))
        .field("keyFilters", keyFilters)
        .field("pageLink", pageLink)
        .field("entityFields", entityFields)
        .field("latestValues", latestValues)
        .str();
}

Json AlarmDataQuery::toJson() const
{
    Json out = EntityCountQuery::toJson();
    out["pageLink"] = pageLink.toJson();
    writeDataQuery(out, entityFields, latestValues);
    // The wrapping is needed because listJson deduces its item type from an optional, and template
    // deduction applies no conversions. It copies the list.
    out["alarmFields"] = listJson(std::optional<std::vector<EntityKey>>(alarmFields));
    return out;
}

QString AlarmDataQuery::toString() const
{
    return TextForm(QStringLiteral("AlarmDataQuery"))
        .field("entityFilter", entityFilter ? entityFilter->toString() : QStringLiteral("null"))
        .field("keyFilters", keyFilters)
        .field("pageLink", pageLink)
        .field("entityFields", entityFields)
        .field("latestValues", latestValues)
        .field("alarmFields", alarmFields)
        .str();
}

// Shorthand for latestValue with the type ENTITY_FIELD, so a telemetry or attribute key of the
// same name is not found by it.
std::optional<QString> EntityData::field(const QString& key) const
{
    return latestOf(latest, key, EntityKeyType::ENTITY_FIELD);
}

std::optional<QString> EntityData::latestValue(const QString& key, EntityKeyType type) const
{
    return latestOf(latest, key, type);
}

// Only the entity id is required. The latest values, the series and the aggregates stay empty when
// their objects are absent, but a malformed part fails the row as a whole.
EntityData EntityData::fromJson(const Json& json)
{
    JsonObjectReader r(json, "EntityData");
    EntityData row;
    row.entityId = EntityId::fromJson(r.requireObject("entityId"), r.pathOf("entityId"));
    row.latest = readLatest(r);
    if (const Json* series = r.object("timeseries")) {
        JsonObjectReader sr(*series, r.pathOf("timeseries"));
        for (auto it = series->begin(); it != series->end(); ++it) {
            const std::string path = sr.pathOf(it.key());
            // The check has to come before the loop: iterating a plain number or string in
            // nlohmann::json visits it as a single element, and an object would yield its member
            // values, so a wrong shape could pass as a series.
            if (!it->is_array()) {
                throw JsonReadError(path, std::string("expected array, got ") + jsonread::typeName(*it));
            }
            std::vector<TsValue> values;
            std::size_t i = 0;
            for (const Json& item : *it) {
                // The index is raised after use, so the path of the first item ends in [0] and
                // that of the second in [1].
                values.push_back(TsValue::fromJson(item, path + "[" + std::to_string(i++) + "]"));
            }
            row.timeseries[QString::fromStdString(it.key())] = std::move(values);
        }
    }
    if (const Json* agg = r.object("aggLatest")) {
        JsonObjectReader ar(*agg, r.pathOf("aggLatest"));
        for (auto it = agg->begin(); it != agg->end(); ++it) {
            bool ok = false;
            // JSON keys are texts while the map is keyed by number: "12" becomes 12, and "12a", an
            // empty key or a number beyond 64 bits leaves ok false. Keys that denote the same
            // number, such as "7" and "07", share one entry, and the one read last stays.
            const qlonglong id = QString::fromStdString(it.key()).toLongLong(&ok, 10);
            if (!ok) {
                ar.fail(it.key(), "expected an integer key");
            }
            row.aggLatest[id] = ComparisonTsValue::fromJson(*it, ar.pathOf(it.key()));
        }
    }
    return row;
}

// The nested maps are turned into text first, since each needs its own braces and separators; the
// form then receives them as finished strings.
QString EntityData::toString() const
{
    QStringList series;
    for (const auto& [key, values] : timeseries) {
        series << key + QStringLiteral(": ") + textForm(values);
    }
    QStringList agg;
    for (const auto& [id, value] : aggLatest) {
        agg << QString::number(id) + QStringLiteral(": ") + value.toString();
    }
    return TextForm(QStringLiteral("EntityData"))
        .field("entityId", entityId)
        .field("latest", latestText(latest))
        .field("timeseries", QLatin1Char('{') + series.join(QStringLiteral(", ")) + QLatin1Char('}'))
        .field("aggLatest", QLatin1Char('{') + agg.join(QStringLiteral(", ")) + QLatin1Char('}'))
        .str();
}

std::optional<QString> AlarmData::latestValue(const QString& key, EntityKeyType type) const
{
    return latestOf(latest, key, type);
}

// The alarm's own fields sit at the same level as "entityId" and "latest", so one reader serves
// all three steps and their errors share the "AlarmData" path.
AlarmData AlarmData::fromJson(const Json& json)
{
    JsonObjectReader r(json, "AlarmData");
    AlarmData row;
    row.entityId = EntityId::fromJson(r.requireObject("entityId"), r.pathOf("entityId"));
    row.latest = readLatest(r);
    row.readAlarmInfoFields(r);
    return row;
}

QString AlarmData::toString() const
{
    TextForm form(QStringLiteral("AlarmData"));
    // Puts the alarm's fields ahead of the entity id and latest values that this class adds.
    addAlarmInfoFields(form);
    form.field("entityId", entityId).field("latest", latestText(latest));
    return form.str();
}

// The page envelope is handled by PageData, which gets the row reader as a callback. Each row
// starts its own path at "EntityData", so an error raised in a row does not carry the row's
// position in the page.
PageData<EntityData> parseEntityDataPageData(const Json& json)
{
    return PageData<EntityData>::fromJson(json, [](const Json& item) { return EntityData::fromJson(item); });
}

// Same scheme for alarms; a row that cannot be read throws from the callback, with a path that
// starts at "AlarmData".
PageData<AlarmData> parseAlarmDataPageData(const Json& json)
{
    return PageData<AlarmData>::fromJson(json, [](const Json& item) { return AlarmData::fromJson(item); });
}

} // namespace brenmor_client
