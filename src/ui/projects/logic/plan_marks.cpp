/*
 * Turns platform attributes, relations and records into floor plan marks, writes a moved mark's
 * place back, and keeps the list between loads. MarkLoader::load asks for the project's relations
 * and starts several markWorker coroutines that share one State; each takes the next relation,
 * calls loadMark and puts the result in the slot of the same index. loadMark and loadLatestValues
 * make the requests and leave the reading of stored values to the markrules functions, which do no
 * requests themselves. PlanMarkSet works on the finished list by index: beginLoad and finishLoad
 * bracket a load, moveMark and endDrag a drag.
 */
#include "ui/projects/logic/plan_marks.h"

#include "app/l10n/platform_error_text.h"
#include "core/error_text.h"
#include "core/json.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/asset.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/device.h"
#include "platform/device_service.h"
#include "platform/entity_relation.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace brenmor_client;

QString PlanMark::name() const
{
    if (const auto* point = std::get_if<PointMarkInfo>(&info)) {
        return point->name;
    }
    if (const auto* device = std::get_if<DeviceMarkInfo>(&info)) {
        return device->deviceName;
    }
    return {};
}

namespace markrules {

namespace {

// The pointer leads into the caller's optional, so that optional must outlive it; this is why
// nonEmptyText keeps the found value in a named local.
const QString* textOf(const std::optional<KvValue>& value)
{
    return value ? std::get_if<QString>(&*value) : nullptr;
}

std::optional<KvValue> find(const Attributes& attributes, const char* key)
{
    auto it = attributes.find(QString::fromLatin1(key));
    return it == attributes.end() ? std::nullopt : std::optional<KvValue>(it->second);
}

// A non-empty text attribute.
std::optional<QString> nonEmptyText(const Attributes& attributes, const char* key)
{
    const std::optional<KvValue> value = find(attributes, key);
    const QString* text = textOf(value);
    return text && !text->isEmpty() ? std::optional<QString>(*text) : std::nullopt;
}

} // namespace

QString valueText(const KvValue& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return formatNumber(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return formatNumber(*real);
    }
    // Text, integers and reals are handled above, which leaves the flag; std::get throws
    // std::bad_variant_access for any further kind of value, so a new kind needs its own branch
    // before this line.
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}

// Integers pass as well as reals: {"x": 3, "y": 0.5} gives (3.0, 0.5), while {"x": "3", "y": 0.5}
// gives nothing because x is text.
std::optional<MarkPosition> readMarker(const std::optional<KvValue>& value)
{
    const QString* text = textOf(value);
    if (!text) {
        return std::nullopt;
    }
    Json json;
    try {
        json = parseJson(*text);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto x = json.find("x");
    const auto y = json.find("y");
    if (x == json.end() || y == json.end() || !x->is_number() || !y->is_number()) {
        return std::nullopt;
    }
    return MarkPosition {x->get<double>(), y->get<double>()};
}

bool readActive(const std::optional<KvValue>& value)
{
    if (!value) {
        return false;
    }
    if (const auto* flag = std::get_if<bool>(&*value)) {
        return *flag;
    }
    const QString* text = textOf(value);
    return text && *text == QLatin1String("true");
}

DeviceMarkInfo deviceInfo(const Attributes& attributes, const std::optional<Device>& device, const QString& entityId)
{
    DeviceMarkInfo info;
    const QString label = device && device->label ? *device->label : QString();
    const QString name = device ? device->name : QString();
    // The attribute wins, then the device's label, then its name. With no attribute, an empty
    // label and the name "D1", the result is "D1".
    info.deviceName = nonEmptyText(attributes, "deviceName").value_or(label.isEmpty() ? name : label);
    info.active = readActive(find(attributes, "active"));
    // Falls back to the device's name, not to its label or to the platform id, which is kept apart
    // in entityId.
    info.deviceId = nonEmptyText(attributes, "deviceId").value_or(name);
    info.entityId = entityId;
    const std::optional<KvValue> model = find(attributes, "model");
    // Here presence alone decides: a stored model that is empty text stays empty, unlike the two
    // names above, and the device type is used only when the attribute is missing.
    info.model = model ? valueText(*model) : (device ? device->type : QString());
    const std::optional<KvValue> status = find(attributes, "wyDeviceStatus");
    info.status = wyDeviceStatusFromWire(status ? valueText(*status).trimmed() : QString());
    return info;
}

QString pointName(const std::optional<Asset>& asset)
{
    if (!asset) {
        return {};
    }
    return asset->label && !asset->label->isEmpty() ? *asset->label : asset->name;
}

std::optional<QString> channelKey(const EntityRelation& relation)
{
    if (!relation.additionalInfo || !relation.additionalInfo->is_object()) {
        return std::nullopt;
    }
    const Json& info = *relation.additionalInfo;
    const auto channel = info.find("channel");
    if (channel == info.end() || !channel->is_object()) {
        return std::nullopt;
    }
    // A null key has to be caught here, since dumping it below would give the text "null" as a
    // key.
    const auto key = channel->find("key");
    if (key == channel->end() || key->is_null()) {
        return std::nullopt;
    }
    // A key that is not text is kept as its JSON text: the number 12 becomes "12", and the text "
    // t1 " becomes "t1".
    const QString text
        = (key->is_string() ? QString::fromStdString(key->get<std::string>()) : QString::fromStdString(dumpJson(*key)))
              .trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Whether the text parses decides the outcome: ["a", 5] gives "a" and "5", and temp is no JSON and
// so is itself the key, but 5 alone is valid JSON without being a list and gives no keys.
QStringList fieldKeys(const std::optional<KvValue>& value)
{
    const QString* stored = textOf(value);
    if (!stored || stored->isEmpty()) {
        return {};
    }
    const QString& text = *stored;
    Json json;
    try {
        json = parseJson(text);
    } catch (const JsonReadError&) {
        return {text};
    }
    if (!json.is_array()) {
        return {};
    }
    QStringList keys;
    for (const Json& item : json) {
        keys << (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                  : QString::fromStdString(dumpJson(item)));
    }
    return keys;
}

std::optional<double> latestNumber(const KvValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*integer);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return *real;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const double number = text->trimmed().toDouble(&ok);
        if (ok && std::isfinite(number)) {
            return number;
        }
    }
    return std::nullopt;
}

QString latestValueText(std::optional<double> value)
{
    return value ? QString::number(*value, 'f', 3) : QStringLiteral("--");
}

} // namespace markrules

namespace {

// The attributes loadMark asks for. deviceInfo and readMarker see nothing else, so a key newly
// read there must be added here or it will look missing.
const QStringList kMarkKeys {QStringLiteral("floorPlanMarker"), QStringLiteral("deviceId"),
    QStringLiteral("deviceName"), QStringLiteral("model"), QStringLiteral("wyDeviceStatus"), QStringLiteral("active")};

markrules::Attributes attributeMap(const std::vector<AttributeKvEntry>& entries)
{
    markrules::Attributes out;
    for (const AttributeKvEntry& e : entries) {
        // emplace does not overwrite, so the first entry wins when a key comes twice.
        out.emplace(e.getKey(), e.getValue());
    }
    return out;
}

// The name of the device that measures a point: its "deviceName" attribute, else its
// label, else its name (each trimmed); nothing when it cannot be read.
QCoro::Task<std::optional<QString>> boundDeviceName(ThingsboardClient* client, EntityId device)
{
    // The device name is an extra on the point's card, so any failure here gives no name instead
    // of failing the whole mark.
    try {
        const QStringList keys {QStringLiteral("deviceName")};
        QCoro::Task<std::vector<AttributeKvEntry>> reading
            = client->getAttributeService().getAttributeKvEntries(device, keys);
        const std::vector<AttributeKvEntry> entries = co_await std::move(reading);
        const markrules::Attributes attributes = attributeMap(entries);
        auto it = attributes.find(QStringLiteral("deviceName"));
        if (it != attributes.end()) {
            const QString name = markrules::valueText(it->second).trimmed();
            if (!name.isEmpty()) {
                co_return name;
            }
        }
        // The device record is requested only when the attribute gave no usable name, which saves
        // a request otherwise.
        const std::optional<Device> record = co_await client->getDeviceService().getDevice(device.id());
        if (!record) {
            co_return std::nullopt;
        }
        const QString label = record->label.value_or(QString()).trimmed();
        co_return label.isEmpty() ? record->name.trimmed() : label;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// Shared by one load and its workers, which hold it by shared_ptr and do not refer to the loader.
// There is no lock: the workers must all resume on one thread. marks[i] belongs to relations[i]
// and stays empty when that entity has no stored place or failed to read.
struct MarkLoader::State {
    ThingsboardClient* client = nullptr;
    std::vector<EntityRelation> relations;
    std::vector<std::optional<PlanMark>> marks;
    std::size_t next = 0;
    bool cancelled = false;
};

namespace {

QCoro::Task<> markWorker(std::shared_ptr<MarkLoader::State> state)
{
    // Cancelling is noticed only between entities, so a read under way still finishes and fills
    // its slot.
    while (!state->cancelled && state->next < state->relations.size()) {
        // No suspension lies between the test and this increment, so two workers cannot take the
        // same index.
        const std::size_t index = state->next++;
        const EntityId entity = state->relations[index].to;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<PlanMark>> reading = MarkLoader::loadMark(state->client, entity);
            state->marks[index] = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        // The loop goes on after a failure, so one unreadable entity does not cost the others
        // their marks.
        if (failure) {
            debugLog(QStringLiteral("加载点位 ") + entity.toString() + QStringLiteral(" 失败: ")
                + platformErrorText(failure));
        }
    }
}

} // namespace

MarkLoader::MarkLoader(ThingsboardClient& client, int maxInFlight)
    : m_client(client)
    , m_maxInFlight(std::max(1, maxInFlight))
{
}

MarkLoader::~MarkLoader()
{
    cancel();
}

void MarkLoader::cancel()
{
    if (m_state) {
        m_state->cancelled = true;
    }
}

QCoro::Task<std::vector<PlanMark>> MarkLoader::load(AssetId project)
{
    // A new load stops the earlier one. Each has its own State, so the earlier workers cannot
    // write into the new slots.
    cancel();
    auto state = std::make_shared<State>();
    m_state = state;
    state->client = &m_client;
    state->relations = co_await m_client.getEntityRelationService().findByFrom(project, QStringLiteral("Contains"));
    // The slots must exist before the workers start, because they write by index and the vector
    // must not grow under them.
    state->marks.resize(state->relations.size());
    std::vector<QCoro::Task<>> workers;
    // With a limit of 8, 20 relations get 8 workers and 3 relations get 3.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(m_maxInFlight), state->relations.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A QCoro::Task starts running when it is created, so the workers already overlap before
        // the loop below awaits the first.
        workers.push_back(markWorker(state));
    }
    for (QCoro::Task<>& worker : workers) {
        co_await std::move(worker);
    }
    std::vector<PlanMark> marks;
    // Skipping empty slots keeps the order of the relations: if slots 0 and 2 of three are filled,
    // the result is those two marks in that order. A cancelled load returns what was read so far
    // and does not throw.
    for (std::optional<PlanMark>& mark : state->marks) {
        if (mark) {
            marks.push_back(std::move(*mark));
        }
    }
    co_return marks;
}

QCoro::Task<std::optional<PlanMark>> MarkLoader::loadMark(ThingsboardClient* client, EntityId entity)
{
    const std::vector<AttributeKvEntry> entries
        = co_await client->getAttributeService().getAttributeKvEntries(entity, kMarkKeys);
    const markrules::Attributes attributes = attributeMap(entries);
    auto marker = attributes.find(QStringLiteral("floorPlanMarker"));
    const std::optional<MarkPosition> at
        = markrules::readMarker(marker == attributes.end() ? std::nullopt : std::optional<KvValue>(marker->second));
    // The place is checked first, so an entity that is not on the plan costs a single request.
    if (!at) {
        co_return std::nullopt;
    }
    PlanMark mark;
    mark.entity = entity;
    mark.at = *at;
    if (entity.entityType() == EntityType::DEVICE) {
        const std::optional<Device> device = co_await client->getDeviceService().getDevice(entity.id());
        mark.info = markrules::deviceInfo(attributes, device, entity.id());
    } else if (entity.entityType() == EntityType::ASSET) {
        const std::optional<Asset> asset = co_await client->getAssetService().getAsset(entity.id());
        PointMarkInfo point;
        point.name = markrules::pointName(asset);
        const std::vector<EntityRelation> measures
            = co_await client->getEntityRelationService().findByTo(entity, QStringLiteral("Measures"));
        for (const EntityRelation& relation : measures) {
            // Only the first "Measures" relation that comes from a device counts; the break below
            // ignores later ones.
            if (relation.from.entityType() != EntityType::DEVICE) {
                continue;
            }
            point.key = markrules::channelKey(relation);
            QCoro::Task<std::optional<QString>> naming = boundDeviceName(client, relation.from);
            point.deviceName = co_await std::move(naming);
            break;
        }
        mark.info = point;
    }
    co_return mark;
}

QCoro::Task<PointLatestValues> loadLatestValues(ThingsboardClient* client, EntityId point)
{
    const QStringList fieldKey {QStringLiteral("fields")};
    QCoro::Task<std::vector<AttributeKvEntry>> reading
        = client->getAttributeService().getAttributeKvEntries(point, fieldKey);
    const std::vector<AttributeKvEntry> entries = co_await std::move(reading);
    std::optional<KvValue> fields;
    for (const AttributeKvEntry& e : entries) {
        if (e.getKey() == QLatin1String("fields")) {
            fields = e.getValue();
            break;
        }
    }
    PointLatestValues out;
    out.keys = markrules::fieldKeys(fields);
    // Without keys there is nothing to ask for, so the time series request is skipped and both
    // lists stay empty.
    if (out.keys.isEmpty()) {
        co_return out;
    }
    const std::vector<TsKvEntry> latest = co_await client->getAttributeService().getLatestTimeseries(point, out.keys);
    for (const TsKvEntry& e : latest) {
        // A value that is no number is stored as an empty optional, while a key the platform
        // returned nothing for has no map entry at all; readers must expect both.
        out.values[e.getKey()] = markrules::latestNumber(e.getValue());
    }
    co_return out;
}

QCoro::Task<bool> saveMarkPosition(ThingsboardClient* client, PlanMark mark)
{
    if (!mark.isDevice() && !mark.isPoint()) {
        co_return true;
    }
    Json place = Json::object();
    place["x"] = mark.at.x;
    place["y"] = mark.at.y;
    Json values = Json::object();
    // For a place of (12.5, 40) the attribute is {"x": 12.5, "y": 40.0}, the shape readMarker
    // accepts.
    values["floorPlanMarker"] = std::move(place);
    const bool saved = co_await client->getAttributeService().saveEntityAttributesV2(
        mark.entity, QStringLiteral("SERVER_SCOPE"), std::move(values));
    if (saved) {
        traceLog(QStringLiteral("保存点位成功"));
    } else {
        debugLog(QStringLiteral("保存点位失败: the platform refused the write"));
    }
    co_return saved;
}

int PlanMarkSet::deviceCount() const
{
    return static_cast<int>(
        std::count_if(m_marks.begin(), m_marks.end(), [](const PlanMark& m) { return m.isDevice(); }));
}

int PlanMarkSet::pointCount() const
{
    return static_cast<int>(
        std::count_if(m_marks.begin(), m_marks.end(), [](const PlanMark& m) { return m.isPoint(); }));
}

bool PlanMarkSet::isShown(const PlanMark& mark) const
{
    if (mark.isDevice()) {
        return m_devicesShown;
    }
    if (mark.isPoint()) {
        return m_pointsShown;
    }
    return true;
}

// Only finishLoad clears the flag, so each true result must be followed by finishLoad, after a
// failed load too, or later loads are refused.
bool PlanMarkSet::beginLoad()
{
    if (m_loading) {
        return false;
    }
    m_loading = true;
    return true;
}

void PlanMarkSet::finishLoad(std::vector<PlanMark> marks)
{
    m_marks = std::move(marks);
    // Origins are keyed by index in the old list and would point at other marks in the new one.
    m_dragOrigins.clear();
    m_loading = false;
}

void PlanMarkSet::moveMark(int index, MarkPosition at)
{
    if (index < 0 || index >= static_cast<int>(m_marks.size())) {
        return;
    }
    // Must come before the overwrite below. try_emplace keeps an existing entry, so for x going
    // 10, 12, 20 in one drag the origin stays 10.
    m_dragOrigins.try_emplace(index, m_marks[static_cast<std::size_t>(index)].at);
    m_marks[static_cast<std::size_t>(index)].at = at;
}

PlanMarkSet::DragEnd PlanMarkSet::endDrag(int index, const FloorPlanGeometry& geometry)
{
    if (index < 0 || index >= static_cast<int>(m_marks.size())) {
        return DragEnd::nothing;
    }
    auto origin = m_dragOrigins.find(index);
    if (origin == m_dragOrigins.end()) {
        return DragEnd::nothing;
    }
    // Copied out because erasing invalidates the iterator; with the entry gone, the next drag
    // records a fresh origin.
    const MarkPosition from = origin->second;
    m_dragOrigins.erase(origin);
    PlanMark& mark = m_marks[static_cast<std::size_t>(index)];
    // Measures start to end, not the path: a mark dragged far and brought back to within 3 is
    // restored. A distance of 2.9 restores, exactly 3.0 stores.
    if (geometry.shownDistance(from, mark.at) < 3.0) {
        mark.at = from;
        return DragEnd::restored;
    }
    // The new place is already in the list; sending it to the platform is left to the caller.
    return DragEnd::store;
}
