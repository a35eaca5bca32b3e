/*
 * Models the queries a client sends for entities and alarms, and the rows that come back. A query
 * holds a shared filter, optional key filters, a page link and lists of keys, and its toJson
 * result becomes the request body. Replies go the other way: a page parser turns JSON into
 * PageData of EntityData or AlarmData, whose latest values are found by key type and then by key
 * name. The EnumTexts tables pair members with wire texts by position, so an enumeration and its
 * table have to change together.
 */
#pragma once

#include "core/json.h"
#include "platform/alarm.h"
#include "platform/entity_id.h"
#include "platform/entity_relation.h"
#include "platform/page_data.h"
#include "platform/telemetry_values.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brenmor_client {

// The declaration order counts twice: it is the index into the text table, and it is the order in
// which LatestValues, a std::map, walks its key types.
enum class EntityKeyType {
    ATTRIBUTE,
    CLIENT_ATTRIBUTE,
    SHARED_ATTRIBUTE,
    SERVER_ATTRIBUTE,
    TIME_SERIES,
    ENTITY_FIELD,
    ALARM_FIELD,
};
// A single-member enumeration still needs its own text table, since toShortString and enumFromText
// accept only types that have an EnumTexts specialisation.
enum class EntityKeyValueType { STRING };
enum class FilterPredicateType { STRING };
enum class StringOperation { EQUAL };
enum class DynamicValueSourceType { CURRENT_USER };
enum class EntityDataSortOrderDirection { ASC, DESC };
// Names the kind a filter reports through getType. Five of these kinds have a filter class below;
// adding another class means returning its member here, whose text is already in the table.
enum class EntityFilterType {
    SINGLE_ENTITY,
    ENTITY_LIST,
    ENTITY_NAME,
    ENTITY_TYPE,
    ASSET_TYPE,
    DEVICE_TYPE,
    ENTITY_VIEW_TYPE,
    EDGE_TYPE,
    RELATIONS_QUERY,
    ASSET_SEARCH_QUERY,
    DEVICE_SEARCH_QUERY,
    ENTITY_VIEW_SEARCH_QUERY,
    EDGE_SEARCH_QUERY,
    API_USAGE_STATE,
    ENTITY_GROUP,
    ENTITY_GROUP_LIST,
    ENTITY_GROUP_NAME,
    ENTITIES_BY_GROUP_NAME,
    STATE_ENTITY_OWNER,
};

// toShortString uses the member's value as the index: TIME_SERIES is 4, and texts[4] is
// "TIME_SERIES". Inserting a member in the middle without its text would shift the texts of those
// after it. The length is written out, so one text too many does not compile, while one too few
// leaves a null pointer in the last place.
template <> struct EnumTexts<EntityKeyType> {
    static constexpr const char* name = "EntityKeyType";
    static constexpr std::array<const char*, 7> texts = {"ATTRIBUTE", "CLIENT_ATTRIBUTE", "SHARED_ATTRIBUTE",
        "SERVER_ATTRIBUTE", "TIME_SERIES", "ENTITY_FIELD", "ALARM_FIELD"};
};
template <> struct EnumTexts<EntityKeyValueType> {
    static constexpr const char* name = "EntityKeyValueType";
    static constexpr std::array<const char*, 1> texts = {"STRING"};
};
template <> struct EnumTexts<FilterPredicateType> {
    static constexpr const char* name = "FilterPredicateType";
    static constexpr std::array<const char*, 1> texts = {"STRING"};
};
template <> struct EnumTexts<StringOperation> {
    static constexpr const char* name = "StringOperation";
    static constexpr std::array<const char*, 1> texts = {"EQUAL"};
};
template <> struct EnumTexts<DynamicValueSourceType> {
    static constexpr const char* name = "DynamicValueSourceType";
    static constexpr std::array<const char*, 1> texts = {"CURRENT_USER"};
};
template <> struct EnumTexts<EntityDataSortOrderDirection> {
    static constexpr const char* name = "EntityDataSortOrderDirection";
    static constexpr std::array<const char*, 2> texts = {"ASC", "DESC"};
};
// Here the wire texts differ from the member names: RELATIONS_QUERY is 8 and texts[8] is
// "relationsQuery". Look-ups ignore case but not underscores, so "RELATIONSQUERY" is found and
// "RELATIONS_QUERY" is not.
template <> struct EnumTexts<EntityFilterType> {
    static constexpr const char* name = "EntityFilterType";
    static constexpr std::array<const char*, 19> texts = {"singleEntity", "entityList", "entityName", "entityType",
        "assetType", "deviceType", "entityViewType", "edgeType", "relationsQuery", "assetSearchQuery",
        "deviceSearchQuery", "entityViewSearchQuery", "edgeSearchQuery", "apiUsageState", "entityGroup",
        "entityGroupList", "entityGroupName", "entitiesByGroupName", "stateEntityOwner"};
};

// The first key type whose name equals the text without regard to case; JsonReadError otherwise.
EntityKeyType entityKeyTypeFromString(const QString& text);

// A key is its type and its name together: the same name under ATTRIBUTE and under TIME_SERIES
// makes two keys that compare unequal.
struct EntityKey {
    EntityKeyType type = EntityKeyType::ATTRIBUTE;
    QString key;

    bool operator==(const EntityKey&) const = default;
    Json toJson() const;
    QString toString() const;
};

struct EntityDataSortOrder {
    EntityKey key;
    EntityDataSortOrderDirection direction = EntityDataSortOrderDirection::ASC;

    bool operator==(const EntityDataSortOrder&) const = default;
    Json toJson() const;
    QString toString() const;
};

struct EntityDataPageLink {
    int pageSize = 10;
    // Counts from 0, and nextPageLink adds 1, so a walk that starts from the default link asks for
    // pages 0, 1, 2 and so on.
    int page = 0;
    // Absent and empty are different states: a link with no search text does not equal one whose
    // search text is "".
    std::optional<QString> textSearch;
    std::optional<EntityDataSortOrder> sortOrder;
    bool isDynamic = false;

    bool operator==(const EntityDataPageLink&) const = default;
    // The following page: page + 1, the same size, search and sort.
    EntityDataPageLink nextPageLink() const;
    // "pageSize", "page", "textSearch" and "sortOrder" when present, "dynamic".
    Json toJson() const;
    QString toString() const;
};

// The base has no virtual methods, so nextPageLink, toJson and toString here hide the base
// versions rather than override them. Called through an EntityDataPageLink reference, or on a copy
// sliced to that type, they act on the base fields alone and lose the statuses and severities.
struct AlarmDataPageLink : EntityDataPageLink {
    std::vector<AlarmSearchStatus> statusList;
    // An absent list and an empty one compare unequal, whereas statusList can only be empty.
    std::optional<std::vector<AlarmSeverity>> severityList;

    bool operator==(const AlarmDataPageLink&) const = default;
    // Also keeps the statuses and severities.
    AlarmDataPageLink nextPageLink() const;
    Json toJson() const;
    QString toString() const;
};

struct DynamicValue {
    DynamicValueSourceType sourceType = DynamicValueSourceType::CURRENT_USER;
    QString sourceAttribute;
    bool inherit = false;

    bool operator==(const DynamicValue&) const = default;
    Json toJson() const;
    QString toString() const;
};

struct FilterPredicateValue {
    QString defaultValue;
    // Held by value, not as an optional, so a predicate value carries a dynamic part even when
    // nobody sets one: CURRENT_USER, an empty attribute name and no inheritance.
    DynamicValue dynamicValue;

    bool operator==(const FilterPredicateValue&) const = default;
    Json toJson() const;
    QString toString() const;
};

// Lets a KeyFilter hold a condition without knowing its concrete class. The virtual destructor
// keeps deletion through a base pointer well defined.
class KeyFilterPredicate {
public:
    virtual ~KeyFilterPredicate() = default;
    virtual FilterPredicateType getType() const = 0;
    virtual Json toJson() const = 0;
    virtual QString toString() const = 0;
};

// Adds no members and implements none of the pure virtual methods, so it stays abstract and serves
// only as a layer in the hierarchy.
class SimpleKeyFilterPredicate : public KeyFilterPredicate { };

class StringFilterPredicate : public SimpleKeyFilterPredicate {
public:
    // The parameters share their names with the members. Inside the parentheses the parameter is
    // meant, so after the move a use of value in the body would read the emptied parameter, not
    // the member.
    StringFilterPredicate(StringOperation operation, FilterPredicateValue value, bool ignoreCase)
        : operation(operation)
        , value(std::move(value))
        , ignoreCase(ignoreCase)
    {
    }

    StringOperation operation;
    FilterPredicateValue value;
    bool ignoreCase;

    FilterPredicateType getType() const override { return FilterPredicateType::STRING; }
    Json toJson() const override;
    QString toString() const override;
};

struct KeyFilter {
    EntityKey key;
    EntityKeyValueType valueType = EntityKeyValueType::STRING;
    // Null until set. Copies of a KeyFilter share one predicate, which is const so that no copy
    // can change it for the others. The struct declares no equality; a defaulted one would compare
    // the pointers, not the conditions behind them.
    std::shared_ptr<const KeyFilterPredicate> predicate;

    Json toJson() const;
    QString toString() const;
};

// The common face of the entity filters: a query keeps one by base pointer and relies on virtual
// calls to reach the concrete kind and its JSON.
class EntityFilter {
public:
    virtual ~EntityFilter() = default;
    virtual EntityFilterType getType() const = 0;
    // "type" first, then the filter's own keys.
    virtual Json toJson() const = 0;
    virtual QString toString() const = 0;
};

class EntityTypeFilter : public EntityFilter {
public:
    explicit EntityTypeFilter(EntityType entityType)
        : entityType(entityType)
    {
    }
    EntityType entityType;

    EntityFilterType getType() const override { return EntityFilterType::ENTITY_TYPE; }
    Json toJson() const override;
    QString toString() const override;
};

class EntityNameFilter : public EntityFilter {
public:
    EntityNameFilter(EntityType entityType, QString entityNameFilter)
        : entityType(entityType)
        , entityNameFilter(std::move(entityNameFilter))
    {
    }
    EntityType entityType;
    QString entityNameFilter;

    EntityFilterType getType() const override { return EntityFilterType::ENTITY_NAME; }
    Json toJson() const override;
    QString toString() const override;
};

class AssetTypeFilter : public EntityFilter {
public:
    // The name filter may be left out, which makes this callable with one argument; explicit then
    // stops a bare QStringList from turning into a filter unnoticed.
    explicit AssetTypeFilter(QStringList assetTypes, std::optional<QString> assetNameFilter = std::nullopt)
        : assetTypes(std::move(assetTypes))
        , assetNameFilter(std::move(assetNameFilter))
    {
    }
    QStringList assetTypes;
    std::optional<QString> assetNameFilter;

    EntityFilterType getType() const override { return EntityFilterType::ASSET_TYPE; }
    Json toJson() const override;
    QString toString() const override;
};

class DeviceTypeFilter : public EntityFilter {
public:
    explicit DeviceTypeFilter(QStringList deviceTypes)
        : deviceTypes(std::move(deviceTypes))
    {
    }
    QStringList deviceTypes;

    EntityFilterType getType() const override { return EntityFilterType::DEVICE_TYPE; }
    Json toJson() const override;
    QString toString() const override;
};

class RelationsQueryFilter : public EntityFilter {
public:
    // None of the four settings has a default, so a caller has to state the depth and the
    // last-level choice each time.
    RelationsQueryFilter(EntityId rootEntity, EntitySearchDirection direction, int maxLevel, bool fetchLastLevelOnly)
        : rootEntity(std::move(rootEntity))
        , direction(direction)
        , maxLevel(maxLevel)
        , fetchLastLevelOnly(fetchLastLevelOnly)
    {
    }
    EntityId rootEntity;
    EntitySearchDirection direction;
    int maxLevel;
    bool fetchLastLevelOnly;

    EntityFilterType getType() const override { return EntityFilterType::RELATIONS_QUERY; }
    Json toJson() const override;
    QString toString() const override;
};

struct EntityCountQuery {
    // Shared and const, so copying a query is cheap and leaves the filter untouched. The query
    // services take their query by value, which keeps the filter alive while the call runs. It is
    // null until set.
    std::shared_ptr<const EntityFilter> entityFilter;
    std::optional<std::vector<KeyFilter>> keyFilters;

    // "entityFilter", "keyFilters" (empty when absent).
    Json toJson() const;
};

// Its toJson hides the one in EntityCountQuery and is not virtual: a call through a reference to
// the base writes only the filter keys, without the page link and the key lists.
struct EntityDataQuery : EntityCountQuery {
    EntityDataPageLink pageLink;
    std::optional<std::vector<EntityKey>> entityFields;
    std::optional<std::vector<EntityKey>> latestValues;

    // The count query's keys, then "pageLink", "entityFields", "latestValues" (empty when absent).
    Json toJson() const;
    QString toString() const;
};

struct AlarmDataQuery : EntityCountQuery {
    // The alarm form of the page link, so the statuses and severities travel with the query.
    AlarmDataPageLink pageLink;
    std::optional<std::vector<EntityKey>> entityFields;
    std::optional<std::vector<EntityKey>> latestValues;
    std::vector<EntityKey> alarmFields;

    // As EntityDataQuery, then "alarmFields".
    Json toJson() const;
    QString toString() const;
};

using LatestValues = std::map<EntityKeyType, std::map<QString, TsValue>>;

// One row of an entity data query.
struct EntityData {
    // Starting value only, which lets a row be default-built; the empty id refers to no real
    // device.
    EntityId entityId {EntityType::DEVICE, QString()};
    // Two levels, so that a name used both as an attribute and as a time series keeps both values.
    LatestValues latest;
    std::map<QString, std::vector<TsValue>> timeseries;
    std::map<std::int64_t, ComparisonTsValue> aggLatest;

    bool operator==(const EntityData&) const = default;

    // The value text of latest[ENTITY_FIELD][key]; nothing when either level is missing.
    std::optional<QString> field(const QString& key) const;
    // Takes the key type from the caller, where field is tied to ENTITY_FIELD.
    std::optional<QString> latestValue(const QString& key, EntityKeyType type) const;

    static EntityData fromJson(const Json& json);
    QString toString() const;
};

// One row of an alarm data query: an alarm with the entity it was found for.
struct AlarmData : AlarmInfo {
    EntityId entityId {EntityType::DEVICE, QString()};
    LatestValues latest;

    std::optional<QString> latestValue(const QString& key, EntityKeyType type) const;

    // Includes the AlarmInfo base, so two rows are equal only if their alarms are equal too.
    bool operator==(const AlarmData&) const = default;

    static AlarmData fromJson(const Json& json);
    QString toString() const;
};

// Pages of query rows; a row that does not read fails the page.
PageData<EntityData> parseEntityDataPageData(const Json& json);
// Handed by name to ThingsboardClient::compute along with the reply body, so it has to get all it
// needs from its argument.
PageData<AlarmData> parseAlarmDataPageData(const Json& json);

} // namespace brenmor_client
