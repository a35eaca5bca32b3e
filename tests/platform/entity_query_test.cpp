/*
 * Checks the JSON that entity and alarm queries write and the rows that are read back from their
 * results. The query tests fill in a filter, a page link and key lists, then mostly compare the
 * dumped text, so that key order and left-out keys count as well as values. The row tests read
 * literals and look values up by key type and name, and a list of broken rows must each throw
 * JsonReadError.
 */
#include "platform/entity_query.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;

namespace {

Json J(const char* text)
{
    return Json::parse(text);
}

} // namespace

TEST(EntityQueryTest, QueriesWriteEveryListAndOnlyThePresentPageLinkKeys)
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<EntityTypeFilter>(EntityType::DEVICE);
    query.pageLink.pageSize = 50;
    // Lists that were never filled are written as [], while an unset textSearch and sortOrder
    // leave no key at all. The page number and the dynamic flag are written with their defaults, 0
    // and false.
    EXPECT_EQ(dumpJson(query.toJson()),
        R"({"entityFilter":{"type":"entityType","entityType":"DEVICE"},"keyFilters":[],)"
        R"("pageLink":{"pageSize":50,"page":0,"dynamic":false},"entityFields":[],"latestValues":[]})");
}

TEST(EntityQueryTest, TheProjectListQueryIsWrittenInFull)
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<AssetTypeFilter>(QStringList {QStringLiteral("MonitoringProject")});
    // The empty default is written as "" and not left out, next to the dynamic source that names
    // the attribute of the current user.
    const FilterPredicateValue value {
        QString(), DynamicValue {DynamicValueSourceType::CURRENT_USER, QStringLiteral("temperatureThreshold"), false}};
    // The value type of the key filter and the type inside its predicate are written separately;
    // both must say STRING here.
    query.keyFilters
        = std::vector<KeyFilter> {KeyFilter {EntityKey {EntityKeyType::ATTRIBUTE, QStringLiteral("monitoringType")},
            EntityKeyValueType::STRING, std::make_shared<StringFilterPredicate>(StringOperation::EQUAL, value, false)}};
    query.entityFields = std::vector<EntityKey> {{EntityKeyType::ENTITY_FIELD, QStringLiteral("label")}};
    query.latestValues = std::vector<EntityKey> {{EntityKeyType::ATTRIBUTE, QStringLiteral("projectCode")}};
    query.pageLink.pageSize = 20;
    query.pageLink.page = 1;
    query.pageLink.textSearch = QStringLiteral("bri");
    query.pageLink.sortOrder = EntityDataSortOrder {
        {EntityKeyType::ENTITY_FIELD, QStringLiteral("label")}, EntityDataSortOrderDirection::ASC};
    // The optional textSearch and sortOrder take their places between page and dynamic, whatever
    // the order in which they were assigned.
    EXPECT_EQ(dumpJson(query.toJson()),
        R"({"entityFilter":{"type":"assetType","assetTypes":["MonitoringProject"]},)"
        R"("keyFilters":[{"key":{"type":"ATTRIBUTE","key":"monitoringType"},"valueType":"STRING",)"
        R"("predicate":{"type":"STRING","operation":"EQUAL","value":{"defaultValue":"",)"
        R"("dynamicValue":{"sourceType":"CURRENT_USER","sourceAttribute":"temperatureThreshold","inherit":false}},)"
        R"("ignoreCase":false}}],)"
        R"("pageLink":{"pageSize":20,"page":1,"textSearch":"bri","sortOrder":{"key":{"type":"ENTITY_FIELD","key":"label"},)"
        R"("direction":"ASC"},"dynamic":false},)"
        R"("entityFields":[{"type":"ENTITY_FIELD","key":"label"}],"latestValues":[{"type":"ATTRIBUTE","key":"projectCode"}]})");
}

TEST(EntityQueryTest, FiltersWriteTheirTypeFirst)
{
    // An empty name passed explicitly is still written as assetNameFilter, ahead of assetTypes.
    // The project list query builds the same filter without that argument and gets no such key.
    EXPECT_EQ(dumpJson(AssetTypeFilter({QStringLiteral("SysDict")}, QString()).toJson()),
        R"({"type":"assetType","assetNameFilter":"","assetTypes":["SysDict"]})");
    EXPECT_EQ(dumpJson(EntityNameFilter(EntityType::DEVICE, QStringLiteral("WY-1")).toJson()),
        R"({"type":"entityName","entityType":"DEVICE","entityNameFilter":"WY-1"})");
    EXPECT_EQ(
        dumpJson(DeviceTypeFilter({QStringLiteral("M4R")}).toJson()), R"({"type":"deviceType","deviceTypes":["M4R"]})");
    // The typed AssetId brings its own entity type, so rootEntity is written with ASSET although
    // only the id text "p" was given.
    EXPECT_EQ(
        dumpJson(RelationsQueryFilter(AssetId(QStringLiteral("p")), EntitySearchDirection::FROM, 1, false).toJson()),
        R"({"type":"relationsQuery","rootEntity":{"id":"p","entityType":"ASSET"},"direction":"FROM",)"
        R"("maxLevel":1,"fetchLastLevelOnly":false})");
}

TEST(EntityQueryTest, AlarmPageLinksCarryStatusesAndFollowTheirNextPage)
{
    AlarmDataPageLink link;
    link.pageSize = 20;
    link.page = 3;
    link.textSearch = QStringLiteral("x");
    link.statusList = {AlarmSearchStatus::ACTIVE, AlarmSearchStatus::UNACK};
    // The next link must keep the alarm form, since statusList has to survive along with the size
    // and search text; only the page moves on, from 3 to 4.
    const AlarmDataPageLink next = link.nextPageLink();
    EXPECT_EQ(next.page, 4);
    EXPECT_EQ(next.pageSize, 20);
    EXPECT_EQ(next.textSearch, link.textSearch);
    EXPECT_EQ(next.statusList, link.statusList);
    AlarmDataPageLink any;
    any.statusList = {AlarmSearchStatus::ANY};
    // A link that sets only its statuses shows the defaults, page size 10 and page 0. The unset
    // severityList has no key here and appears once it is assigned below.
    EXPECT_EQ(dumpJson(any.toJson()), R"({"pageSize":10,"page":0,"dynamic":false,"statusList":["ANY"]})");
    any.severityList = std::vector<AlarmSeverity> {AlarmSeverity::CRITICAL};
    EXPECT_EQ(any.toJson()["severityList"], J(R"(["CRITICAL"])"));

    AlarmDataQuery query;
    query.entityFilter = std::make_shared<EntityTypeFilter>(EntityType::ASSET);
    query.pageLink = any;
    query.alarmFields = {{EntityKeyType::ALARM_FIELD, QStringLiteral("status")}};
    const Json written = query.toJson();
    // For an object, back() gives the last member, so this checks that alarmFields closes the
    // query as well as what it holds.
    EXPECT_EQ(written.back(), J(R"([{"type": "ALARM_FIELD", "key": "status"}])"));
}

TEST(EntityQueryTest, RowsReadLatestValuesWithKeyTypesInAnyCase)
{
    // The literal mixes key type cases and value types on purpose: "entity_field" must be found as
    // ENTITY_FIELD, the boolean true is read as the text "true", and 1.0 keeps its decimal as
    // "1.0". The aggLatest key "7" becomes the integer 7.
    const EntityData row = EntityData::fromJson(J(R"({
        "entityId": {"id": "d-1", "entityType": "DEVICE"},
        "latest": {"entity_field": {"name": {"ts": 1, "value": "WY-1"}}, "ATTRIBUTE": {"active": {"ts": 2, "value": true}}},
        "timeseries": {"x": [{"ts": 3, "value": 1.0}]},
        "aggLatest": {"7": {"current": {"ts": 4, "value": 2}}}})"));
    EXPECT_EQ(row.field(QStringLiteral("name")), QStringLiteral("WY-1"));
    EXPECT_EQ(row.latestValue(QStringLiteral("active"), EntityKeyType::ATTRIBUTE), QStringLiteral("true"));
    // A name that the row does not hold gives an empty optional, not an empty text or an
    // exception.
    EXPECT_FALSE(row.field(QStringLiteral("label")).has_value());
    EXPECT_EQ(row.timeseries.at(QStringLiteral("x"))[0].value, QStringLiteral("1.0"));
    EXPECT_EQ(row.aggLatest.at(7).current.ts, 4);
    // Only entityId is needed to read a row; a lookup works without a latest block and finds
    // nothing.
    EXPECT_FALSE(
        EntityData::fromJson(J(R"({"entityId": {"id": "d", "entityType": "DEVICE"}})")).field(QStringLiteral("name")));

    // In order: no entityId, an id given as bare text, an unknown key type, an aggLatest key that
    // is no number, and a series that is an object where a list is expected.
    const char* const bad[] = {
        R"({"latest": {}})",
        R"({"entityId": "d-1"})",
        R"({"entityId": {"id": "d", "entityType": "DEVICE"}, "latest": {"COLUMN": {}}})",
        R"({"entityId": {"id": "d", "entityType": "DEVICE"}, "aggLatest": {"seven": {"current": {"ts": 1}}}})",
        R"({"entityId": {"id": "d", "entityType": "DEVICE"}, "timeseries": {"x": {"ts": 1}}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW(EntityData::fromJson(J(json)), JsonReadError);
    }
}

TEST(EntityQueryTest, AlarmRowsReadTheRestOfTheObjectAsAnAlarm)
{
    // One flat object feeds both halves: the row part takes entityId and latest, the alarm part
    // the other keys. The row entity p-1 differs from the originator d-1, so the entityId check
    // would show a mix-up of the two.
    const AlarmData row = AlarmData::fromJson(J(R"({
        "entityId": {"id": "p-1", "entityType": "ASSET"},
        "latest": {"ALARM_FIELD": {"status": {"ts": 0, "value": "ACTIVE_UNACK"}}},
        "id": {"id": "a-1", "entityType": "ALARM"}, "type": "High", "originator": {"id": "d-1", "entityType": "DEVICE"},
        "originatorName": "WY-1", "severity": "MAJOR", "status": "ACTIVE_UNACK", "acknowledged": false, "cleared": false})"));
    EXPECT_EQ(row.entityId.id(), QStringLiteral("p-1"));
    EXPECT_EQ(row.severity, AlarmSeverity::MAJOR);
    EXPECT_EQ(row.originatorName, QStringLiteral("WY-1"));
    EXPECT_EQ(row.latestValue(QStringLiteral("status"), EntityKeyType::ALARM_FIELD), QStringLiteral("ACTIVE_UNACK"));
    // A row that would do as plain entity data fails here, because the required alarm keys are
    // absent.
    EXPECT_THROW(AlarmData::fromJson(J(R"({"entityId": {"id": "p-1", "entityType": "ASSET"}})")), JsonReadError);
}
