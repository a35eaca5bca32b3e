/*
 * Loads monitoring projects and reads and writes the floor plans and alarm contacts stored as JSON
 * text in their attributes. There are two ways in: loadProjects pages through an entity query and
 * builds each project from a row, while queryById asks for one asset and then its attributes. Both
 * end in the same FloorPlan and AlarmContact readers but treat bad data differently: the list
 * route falls back to empty lists, whereas the single route leaves fields unset. AlarmContact can
 * also be loaded and saved without the rest of the project.
 */
#include "platform/project_info.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/log.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/entity_query_service.h"
#include "platform/platform_record_json.h"
#include "platform/thingsboard_client.h"
#include "platform/value_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brenmor_client {

namespace {

// Both routes request exactly these attributes, but projectFromRow and queryById pick them out by
// their own literals. A new attribute therefore has to be added here and in both of those
// functions.
const char* const kProjectKeys[] = {"monitoringType", "projectCode", "location", "floorPlans", "externalAlarmContacts",
    "manager", "managerPhone", "description"};

const QString kContactsKey = QStringLiteral("externalAlarmContacts");

// A JSON list whose elements are all objects, from attribute text; nothing when the text
// is not that.
std::optional<Json> listOfObjects(const QString& text)
{
    Json list;
    try {
        list = parseJsonWithin(text, inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
    if (!list.is_array()) {
        return std::nullopt;
    }
    // One element of another kind rejects the whole list: [{}, 1] gives nothing, not a list of
    // one.
    for (const Json& item : list) {
        if (!item.is_object()) {
            return std::nullopt;
        }
    }
    return list;
}

// Keeps the stored order. An item that cannot be read throws, and the plans already built are lost
// with it.
std::vector<FloorPlan> readFloorPlans(const Json& list)
{
    std::vector<FloorPlan> plans;
    for (const Json& item : list) {
        plans.push_back(FloorPlan::fromJson(item));
    }
    return plans;
}

// Throws on the first unreadable contact, and the callers differ in what follows: projectFromRow
// keeps an empty list, queryByAssetId fails, and queryById logs and leaves the field unset.
std::vector<AlarmContact> readContacts(const Json& list)
{
    std::vector<AlarmContact> contacts;
    for (const Json& item : list) {
        contacts.push_back(AlarmContact::fromJson(item));
    }
    return contacts;
}

EntityDataQuery projectQuery(int page)
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<AssetTypeFilter>(QStringList {QStringLiteral("MonitoringProject")});
    KeyFilter byType;
    byType.key = {EntityKeyType::ATTRIBUTE, QStringLiteral("monitoringType")};
    byType.valueType = EntityKeyValueType::STRING;
    byType.predicate = std::make_shared<StringFilterPredicate>(StringOperation::EQUAL,
        FilterPredicateValue {QString(),
            DynamicValue {DynamicValueSourceType::CURRENT_USER, QStringLiteral("temperatureThreshold"), false}},
        false);
    query.keyFilters = std::vector<KeyFilter> {byType};
    // loadProjects takes a page with fewer than 20 rows as the last one, so the two numbers must
    // change together.
    query.pageLink.pageSize = 20;
    query.pageLink.page = page;
    // The label travels as an entity field and the rest as latest values; projectFromRow has to
    // look each up in the matching place.
    query.entityFields = std::vector<EntityKey> {{EntityKeyType::ENTITY_FIELD, QStringLiteral("label")}};
    std::vector<EntityKey> latest;
    for (const char* key : kProjectKeys) {
        latest.push_back({EntityKeyType::ATTRIBUTE, QString::fromLatin1(key)});
    }
    query.latestValues = std::move(latest);
    return query;
}

// A project from one row of the list query. Unreadable floor-plan or contact text gives an
// empty list; a floor plan with a wrongly typed field fails.
ProjectInfo projectFromRow(const EntityData& row)
{
    const auto attribute
        = [&row](const char* key) { return row.latestValue(QString::fromLatin1(key), EntityKeyType::ATTRIBUTE); };
    ProjectInfo p;
    p.id = AssetId(row.entityId.id());
    p.name = row.field(QStringLiteral("label")).value_or(QString());
    p.monitoringType = attribute("monitoringType");
    p.projectCode = attribute("projectCode");
    p.location = attribute("location");
    p.manager = attribute("manager");
    p.managerPhone = attribute("managerPhone");
    p.description = attribute("description");
    // A missing attribute is read as "[]", so here missing, unreadable and empty floor plans all
    // end as an empty list, and the field is always set.
    const std::optional<Json> plans = listOfObjects(attribute("floorPlans").value_or(QStringLiteral("[]")));
    p.floorPlans = plans ? readFloorPlans(*plans) : std::vector<FloorPlan> {};
    // Set before the attempt, so that a throw from readContacts leaves an empty list and the
    // project is still delivered.
    p.externalAlarmContacts = std::vector<AlarmContact> {};
    if (const std::optional<Json> contacts
        = listOfObjects(attribute("externalAlarmContacts").value_or(QStringLiteral("[]")))) {
        try {
            p.externalAlarmContacts = readContacts(*contacts);
        } catch (const JsonReadError&) {
        }
    }
    return p;
}

// Rethrows the stored failure only to learn its type. A ThingsboardError with the general code
// goes to the trace log; one with another code, or any other exception, falls through to the debug
// log.
void logProjectListFailure(std::exception_ptr failure)
{
    const QString line = QStringLiteral("请求项目(asset)列表失败:") + failureText(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ThingsboardError& e) {
        if (e.errorCode == ThingsBoardErrorCode::general) {
            traceLog(line);
            return;
        }
    } catch (...) {
    }
    debugLog(line);
}

} // namespace

FloorPlan FloorPlan::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "FloorPlan");
    FloorPlan f;
    f.id = r.string("id");
    f.name = r.string("name");
    f.floorLevel = r.string("floorLevel");
    f.imageResourceId = r.string("imageResourceId");
    f.publicLink = r.string("publicLink");
    f.imageWidth = detail::readInt(r, "imageWidth");
    f.imageHeight = detail::readInt(r, "imageHeight");
    f.scale = detail::readInt(r, "scale");
    f.unit = r.string("unit");
    f.displayOrder = detail::readInt(r, "displayOrder");
    return f;
}

// Passing true writes null for an empty field. fromJson reads null back as nothing, so empty
// fields survive a round trip.
Json FloorPlan::toJson() const
{
    Json out = Json::object();
    detail::putOptional(out, "id", id, true);
    detail::putOptional(out, "name", name, true);
    detail::putOptional(out, "floorLevel", floorLevel, true);
    detail::putOptional(out, "imageResourceId", imageResourceId, true);
    detail::putOptional(out, "publicLink", publicLink, true);
    detail::putOptional(out, "imageWidth", imageWidth, true);
    detail::putOptional(out, "imageHeight", imageHeight, true);
    detail::putOptional(out, "scale", scale, true);
    detail::putOptional(out, "unit", unit, true);
    detail::putOptional(out, "displayOrder", displayOrder, true);
    return out;
}

AlarmContact AlarmContact::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "AlarmContact");
    AlarmContact c;
    c.createdTime = detail::readInt(r, "createdTime");
    c.name = r.string("name");
    c.phone = r.string("phone");
    c.email = r.string("email");
    c.enabled = r.boolean("enabled");
    if (const Json* list = r.find("alarmSeverities"); list && list->is_array()) {
        std::vector<AlarmSeverity> severities;
        for (const Json& item : *list) {
            // Elements that are not text are passed over, whereas text that matches no name fails
            // the read below.
            if (!item.is_string()) {
                continue;
            }
            const std::string& name = item.get_ref<const std::string&>();
            const auto& names = EnumTexts<AlarmSeverity>::texts;
            const auto found = std::find_if(names.begin(), names.end(), [&name](const char* n) { return name == n; });
            if (found == names.end()) {
                r.fail("alarmSeverities", "not a severity: " + name);
            }
            // The position in the table is used as the enum value, so the third text becomes the
            // enumerator with value 2. The texts must stay in the order of the enumerators,
            // counted from zero.
            severities.push_back(static_cast<AlarmSeverity>(found - names.begin()));
        }
        if (!severities.empty()) {
            c.alarmSeverities = std::move(severities);
        }
    }
    c.id = r.string("id");
    return c;
}

Json AlarmContact::toJson() const
{
    Json out = Json::object();
    detail::putOptional(out, "createdTime", createdTime, true);
    detail::putOptional(out, "name", name, true);
    detail::putOptional(out, "phone", phone, true);
    detail::putOptional(out, "email", email, true);
    detail::putOptional(out, "enabled", enabled, true);
    // A list that is set but empty is written as [], which fromJson reads back as nothing, so that
    // difference does not survive a round trip.
    if (alarmSeverities) {
        Json names = Json::array();
        for (AlarmSeverity s : *alarmSeverities) {
            names.push_back(toShortString(s).toStdString());
        }
        out["alarmSeverities"] = std::move(names);
    } else {
        out["alarmSeverities"] = nullptr;
    }
    detail::putOptional(out, "id", id, true);
    return out;
}

QCoro::Task<std::vector<AlarmContact>> AlarmContact::queryByAssetId(ThingsboardClient& client, AssetId assetId)
{
    std::exception_ptr failure;
    std::vector<AlarmContact> contacts;
    try {
        const QStringList keys {kContactsKey};
        const std::vector<AttributeKvEntry> entries
            = co_await client.getAttributeService().getAttributeKvEntries(assetId, keys);
        // With no such entry, text stays null and the result is an empty list, which is not a
        // failure.
        const AttributeKvEntry* entry = firstEntry(entries, kContactsKey);
        const QString* text = entry ? std::get_if<QString>(&entry->getValue()) : nullptr;
        if (text) {
            const Json list = parseJsonWithin(*text, inputlimits::kPlatformReplyValues);
            if (!list.is_array()) {
                throw JsonReadError("externalAlarmContacts", "not a list");
            }
            contacts = readContacts(list);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Request and parse failures meet here, are logged once and leave as a ThingsboardError,
        // so callers have one type to handle.
        debugLog(QStringLiteral("解析 externalAlarmContacts 失败: ") + failureText(failure));
        throw toThingsboardError(failure);
    }
    co_return contacts;
}

// The attribute is replaced as a whole, so a contact left out of the argument is gone afterwards.
// Start from the list that queryByAssetId returned, and do not save when that call failed.
QCoro::Task<bool> AlarmContact::save(ThingsboardClient& client, AssetId assetId, std::vector<AlarmContact> contacts)
{
    std::exception_ptr failure;
    bool saved = false;
    try {
        // The list is built inside the try as well, so a failed conversion gives false just as a
        // failed request does.
        Json list = Json::array();
        for (const AlarmContact& c : contacts) {
            list.push_back(c.toJson());
        }
        Json attributes = Json::object();
        attributes[kContactsKey.toStdString()] = std::move(list);
        saved = co_await client.getAttributeService().saveEntityAttributesV2(
            assetId, QStringLiteral("SERVER_SCOPE"), std::move(attributes));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("解析 externalAlarmContacts 失败: ") + failureText(failure));
        co_return false;
    }
    co_return saved;
}

// Pages are requested one at a time, and the next request goes out only after the rows of the
// current page have been handed out and the consumer asks for more.
QCoro::AsyncGenerator<ProjectInfo> ProjectInfo::loadProjects(
    EntityQueryService& service, std::shared_ptr<std::exception_ptr> failed)
{
    for (int page = 0;; ++page) {
        std::exception_ptr failure;
        std::vector<EntityData> rows;
        try {
            PageData<EntityData> data = co_await service.findEntityDataByQuery(projectQuery(page));
            rows = std::move(data.data);
        } catch (...) {
            failure = std::current_exception();
        }
        // A row that cannot be read stops the loop, so the rows after it on that page and all
        // later pages are not delivered.
        for (std::size_t i = 0; i < rows.size() && !failure; ++i) {
            std::optional<ProjectInfo> project;
            try {
                project = projectFromRow(rows[i]);
            } catch (...) {
                failure = std::current_exception();
            }
            // The yield stays outside the try, so the catch above covers only the reading of the
            // row.
            if (project) {
                co_yield *project;
            }
        }
        if (failure) {
            logProjectListFailure(failure);
            // Filled before the stream ends, so it can be checked once iteration is over. It is
            // not touched on success, so the caller should pass it holding null.
            if (failed) {
                *failed = failure;
            }
            co_return;
        }
        // The platform's own "more pages" flag is not looked at.
        if (rows.size() < 20) {
            co_return;
        }
    }
}

// The asset and the attributes are requested one after the other. Neither request is guarded here,
// so a failure of either goes straight to the caller.
QCoro::Task<ProjectInfo> ProjectInfo::queryById(ThingsboardClient& client, AssetId assetId)
{
    const std::optional<Asset> asset = co_await client.getAssetService().getAsset(assetId.id());
    QStringList keys;
    for (const char* key : kProjectKeys) {
        keys << QString::fromLatin1(key);
    }
    const std::vector<AttributeKvEntry> entries
        = co_await client.getAttributeService().getAttributeKvEntries(assetId, keys);
    // Converts the stored value to text whatever its kind, unlike the floor plans and contacts
    // below, which are parsed only when the value is a string.
    const auto text = [&entries](const char* key) -> std::optional<QString> {
        const AttributeKvEntry* e = firstEntry(entries, QString::fromLatin1(key));
        return e ? std::optional<QString>(kvValueText(e->getValue())) : std::nullopt;
    };

    ProjectInfo p;
    p.id = assetId;
    // An asset that is not found gives an empty name, and the call goes on.
    p.name = asset && asset->label ? *asset->label : QString();
    p.monitoringType = text("monitoringType");
    p.projectCode = text("projectCode");
    p.location = text("location");
    p.manager = text("manager");
    p.managerPhone = text("managerPhone");
    p.description = text("description");

    // The field stays unset when the attribute is absent, is not a string or holds no list of
    // objects; the list route gives an empty list for a missing or unreadable attribute.
    if (const AttributeKvEntry* e = firstEntry(entries, QStringLiteral("floorPlans"))) {
        if (const QString* plansText = std::get_if<QString>(&e->getValue())) {
            std::optional<Json> list;
            try {
                list = parseJsonWithin(*plansText, inputlimits::kPlatformReplyValues);
                if (!list->is_array()
                    || std::any_of(list->begin(), list->end(), [](const Json& item) { return !item.is_object(); })) {
                    throw JsonReadError("floorPlans", "not a list of objects");
                }
            } catch (const JsonReadError& error) {
                debugLog(QStringLiteral("解析 floorPlans 失败: ") + QString::fromUtf8(error.what()));
                // The parse may have succeeded before the shape check threw, so the rejected value
                // has to be cleared or it would be read below.
                list.reset();
            }
            if (list) {
                // A wrongly typed field fails the whole call.
                p.floorPlans = readFloorPlans(*list);
            }
        }
    }

    // No entry leaves the contacts unset, while an entry that is not text sets them to an empty
    // list.
    if (const AttributeKvEntry* e = firstEntry(entries, kContactsKey)) {
        const QString* contactsText = std::get_if<QString>(&e->getValue());
        if (!contactsText) {
            p.externalAlarmContacts = std::vector<AlarmContact> {};
        } else {
            try {
                const Json list = parseJsonWithin(*contactsText, inputlimits::kPlatformReplyValues);
                if (!list.is_array()) {
                    throw JsonReadError("externalAlarmContacts", "not a list");
                }
                // Read inside the try, unlike the floor plans: one bad contact is logged and
                // leaves the field unset, and the project is still returned.
                p.externalAlarmContacts = readContacts(list);
            } catch (const std::exception& error) {
                debugLog(QStringLiteral("解析 externalAlarmContacts 失败: ") + QString::fromUtf8(error.what()));
            }
        }
    }
    co_return p;
}

} // namespace brenmor_client
