/*
 * Turns the JSON of telemetry replies into value objects and gives those objects their printable
 * form. Attribute lists and time-series maps pass each value through parseValue, which picks the
 * entry kind from the JSON type, while TsValue and ComparisonTsValue bypass it and keep values as
 * text. A malformed element throws, so a conversion gives either its full result or nothing. The
 * functions share no state and need no order of calls.
 */
#include "platform/telemetry_values.h"

#include "core/input_limits.h"
#include "platform/platform_record_json.h"
#include "platform/thingsboard_error.h"

namespace brenmor_client {

using namespace detail;

namespace {

const char* kindName(DataType type)
{
    switch (type) {
    case DataType::STRING:
        return "StringDataEntry";
    case DataType::LONG:
        return "LongDataEntry";
    case DataType::DOUBLE:
        return "DoubleDataEntry";
    case DataType::BOOLEAN:
        return "BooleanDataEntry";
    case DataType::JSON:
        return "JsonDataEntry";
    }
    return "BasicKvEntry";
}

QString valueText(const KvValue& value)
{
    return std::visit([](const auto& v) { return textForm(v); }, value);
}

} // namespace

AttributeScope attributeScopeFromString(const QString& text)
{
    return requireEnumFromText<AttributeScope>(text, "AttributeScope");
}

bool BasicKvEntry::getBooleanValue() const
{
    // get_if gives null when the variant holds another alternative, so asking a text or number
    // entry for its flag yields false instead of throwing.
    const bool* flag = std::get_if<bool>(&m_value);
    return m_type == DataType::BOOLEAN && flag && *flag;
}

std::optional<QString> BasicKvEntry::getJsonValue() const
{
    if (m_type != DataType::JSON) {
        return std::nullopt;
    }
    // JsonDataEntry pairs the JSON type with a QString, which this get relies on; another
    // alternative under that type would throw std::bad_variant_access.
    return std::get<QString>(m_value);
}

QString BasicKvEntry::toString() const
{
    return TextForm(QString::fromLatin1(kindName(m_type))).field("value", valueText(m_value)).str() + QLatin1Char(' ')
        + TextForm(QStringLiteral("BasicKvEntry")).field("key", m_key).str();
}

QString BaseAttributeKvEntry::toString() const
{
    return TextForm(QStringLiteral("BaseAttributeKvEntry")).field("lastUpdateTs", lastUpdateTs).field("kv", kv).str();
}

QString BasicTsKvEntry::toString() const
{
    return TextForm(QStringLiteral("BasicTsKvEntry")).field("ts", ts).field("kv", kv).str();
}

BasicKvEntry RestJsonConverter::parseValue(const QString& key, const Json& value)
{
    if (value.is_object() || value.is_array()) {
        return JsonDataEntry(key, QString::fromStdString(dumpJson(value)));
    }
    if (value.is_boolean()) {
        return BooleanDataEntry(key, value.get<bool>());
    }
    // The JSON type decides, not the size of the number: 5 becomes a LONG, 5.0 a DOUBLE. An
    // integer for which lenientInt64 gives nothing skips the other branches and ends at the throw
    // below; it is not turned into a DOUBLE.
    if (value.is_number_integer()) {
        if (auto v = jsonread::lenientInt64(value, RealToInt::Reject)) {
            return LongDataEntry(key, *v);
        }
    } else if (value.is_number_float()) {
        return DoubleDataEntry(key, value.get<double>());
    } else if (value.is_string()) {
        return StringDataEntry(key, QString::fromStdString(value.get_ref<const std::string&>()));
    }
    // A null value matches no branch and ends here too, so callers that tolerate null must filter
    // it out first.
    throw ThingsboardError(
        QStringLiteral("Can't parse value: ") + jsonread::textForm(value), ThingsBoardErrorCode::invalidArguments);
}

std::vector<AttributeKvEntry> RestJsonConverter::toAttributes(const Json& list)
{
    std::vector<AttributeKvEntry> out;
    if (list.is_null()) {
        return out;
    }
    if (!list.is_array()) {
        throw JsonReadError("attributes", std::string("expected array, got ") + jsonread::typeName(list));
    }
    // Checked before reserve, so an oversized list is refused before memory is set aside for it. A
    // list of exactly the limit passes.
    if (list.size() > std::size_t(inputlimits::kPlatformAttributeEntries)) {
        throw JsonReadError("attributes",
            "holds " + std::to_string(list.size()) + " entries, more than the "
                + std::to_string(inputlimits::kPlatformAttributeEntries) + " an attribute read may hold");
    }
    out.reserve(list.size());
    std::size_t i = 0;
    for (const Json& item : list) {
        JsonObjectReader r(item, "attributes[" + std::to_string(i++) + "]");
        const QString key = r.requireString("key");
        auto valueIt = item.find("value");
        // A missing value is handed on as JSON null, which parseValue rejects. Unlike
        // toTimeseries, an attribute without a value therefore fails the whole list.
        BasicKvEntry kv = parseValue(key, valueIt == item.end() ? Json() : *valueIt);
        out.push_back(AttributeKvEntry {requireInt(r, "lastUpdateTs"), std::move(kv)});
    }
    return out;
}

std::vector<TsKvEntry> RestJsonConverter::toTimeseries(const Json& map)
{
    std::vector<TsKvEntry> out;
    if (map.is_null()) {
        return out;
    }
    JsonObjectReader r(map, "timeseries");
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!it->is_array()) {
            r.fail(it.key(), std::string("expected array, got ") + jsonread::typeName(*it));
        }
        // The limit holds for each key by itself; the number of keys and the total are not bounded
        // here.
        if (it->size() > std::size_t(inputlimits::kPlatformSeriesValuesPerKey)) {
            r.fail(it.key(),
                "holds " + std::to_string(it->size()) + " values, more than the "
                    + std::to_string(inputlimits::kPlatformSeriesValuesPerKey)
                    + " a time-series read may hold per key");
        }
        // Counts skipped elements as well, so the index in an error path is the element's position
        // in the reply, not in the result.
        std::size_t i = 0;
        for (const Json& item : *it) {
            JsonObjectReader ir(item, r.pathOf(it.key()) + "[" + std::to_string(i++) + "]");
            // Looked up before the timestamp, so an element without a value is passed over even if
            // its ts is missing or malformed.
            const Json* value = ir.find("value");
            if (!value) {
                continue;
            }
            const std::int64_t ts = requireInt(ir, "ts");
            out.push_back(TsKvEntry {ts, parseValue(key, *value)});
        }
    }
    return out;
}

std::optional<QString> TsValue::valueText(const Json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    return jsonread::textForm(value);
}

TsValue TsValue::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    TsValue v;
    v.ts = requireInt(r, "ts");
    auto it = json.find("value");
    v.value = it == json.end() ? std::nullopt : valueText(*it);
    return v;
}

TsValue TsValue::fromJsonList(const Json& list, const std::string& path)
{
    // The timestamp alone is enough: [5] gives ts 5 and no value, [5, 21.0] gives ts 5 and "21.0".
    // Elements after the second are ignored.
    if (!list.is_array() || list.empty()) {
        throw JsonReadError(path, "expected [ts, value]");
    }
    TsValue v;
    v.ts = jsonread::int64(list[0], path + "[0]", RealToInt::Reject);
    v.value = list.size() > 1 ? valueText(list[1]) : std::nullopt;
    return v;
}

QString TsValue::toString() const
{
    return TextForm(QStringLiteral("TsValue")).field("ts", ts).field("value", value).str();
}

ComparisonTsValue ComparisonTsValue::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    ComparisonTsValue c;
    // Each part gets its own path, so an error names the half it came from. Only current is
    // required.
    c.current = TsValue::fromJson(r.requireObject("current"), r.pathOf("current"));
    if (const Json* prev = r.object("previous")) {
        c.previous = TsValue::fromJson(*prev, r.pathOf("previous"));
    }
    return c;
}

QString ComparisonTsValue::toString() const
{
    return TextForm(QStringLiteral("ComparisonTsValue")).field("current", current).field("previous", previous).str();
}

} // namespace brenmor_client
