#pragma once

#include "core/json.h"
#include "platform/enum_text.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace brenmor_client {

enum class AttributeScope { CLIENT_SCOPE, SERVER_SCOPE, SHARED_SCOPE };
enum class Aggregation { AVG, MAX, MIN, NONE };
enum class LatestTelemetry { LATEST_TELEMETRY };

template <> struct EnumTexts<AttributeScope> {
    static constexpr const char* name = "AttributeScope";
    static constexpr std::array<const char*, 3> texts = {"CLIENT_SCOPE", "SERVER_SCOPE", "SHARED_SCOPE"};
};

template <> struct EnumTexts<Aggregation> {
    static constexpr const char* name = "Aggregation";
    static constexpr std::array<const char*, 4> texts = {"AVG", "MAX", "MIN", "NONE"};
};

template <> struct EnumTexts<LatestTelemetry> {
    static constexpr const char* name = "LatestTelemetry";
    static constexpr std::array<const char*, 1> texts = {"LATEST_TELEMETRY"};
};

// Case-insensitive; an unlisted text throws JsonReadError.
AttributeScope attributeScopeFromString(const QString& text);

enum class DataType { STRING, LONG, DOUBLE, BOOLEAN, JSON };

// The value of an entry: text (also the JSON text of a JSON entry), integer, real or flag.
using KvValue = std::variant<QString, std::int64_t, double, bool>;

// One key and its typed value; the five kinds below only fix the type.
class BasicKvEntry {
public:
    const QString& getKey() const { return m_key; }
    DataType dataType() const { return m_type; }
    const KvValue& getValue() const { return m_value; }
    // The flag of a BOOLEAN entry; false for every other kind.
    bool getBooleanValue() const;
    // The JSON text of a JSON entry; nothing for every other kind.
    std::optional<QString> getJsonValue() const;

    bool operator==(const BasicKvEntry&) const = default;
    // "StringDataEntry{value: x} BasicKvEntry{key: k}".
    QString toString() const;

protected:
    BasicKvEntry(QString key, DataType type, KvValue value)
        : m_key(std::move(key))
        , m_type(type)
        , m_value(std::move(value))
    {
    }

private:
    QString m_key;
    DataType m_type;
    KvValue m_value;
};

class StringDataEntry : public BasicKvEntry {
public:
    StringDataEntry(QString key, QString value)
        : BasicKvEntry(std::move(key), DataType::STRING, std::move(value))
    {
    }
};

class LongDataEntry : public BasicKvEntry {
public:
    LongDataEntry(QString key, std::int64_t value)
        : BasicKvEntry(std::move(key), DataType::LONG, value)
    {
    }
};

class DoubleDataEntry : public BasicKvEntry {
public:
    DoubleDataEntry(QString key, double value)
        : BasicKvEntry(std::move(key), DataType::DOUBLE, value)
    {
    }
};

class BooleanDataEntry : public BasicKvEntry {
public:
    BooleanDataEntry(QString key, bool value)
        : BasicKvEntry(std::move(key), DataType::BOOLEAN, value)
    {
    }
};

class JsonDataEntry : public BasicKvEntry {
public:
    JsonDataEntry(QString key, QString jsonText)
        : BasicKvEntry(std::move(key), DataType::JSON, std::move(jsonText))
    {
    }
};

// An attribute: its value and the time of its last change.
struct BaseAttributeKvEntry {
    std::int64_t lastUpdateTs = 0;
    BasicKvEntry kv;

    const QString& getKey() const { return kv.getKey(); }
    const KvValue& getValue() const { return kv.getValue(); }
    bool getBooleanValue() const { return kv.getBooleanValue(); }
    std::optional<QString> getJsonValue() const { return kv.getJsonValue(); }

    bool operator==(const BaseAttributeKvEntry&) const = default;
    QString toString() const;
};
using AttributeKvEntry = BaseAttributeKvEntry;

// One time-series value.
struct BasicTsKvEntry {
    std::int64_t ts = 0;
    BasicKvEntry kv;

    const QString& getKey() const { return kv.getKey(); }
    const KvValue& getValue() const { return kv.getValue(); }
    bool getBooleanValue() const { return kv.getBooleanValue(); }
    std::optional<QString> getJsonValue() const { return kv.getJsonValue(); }

    bool operator==(const BasicTsKvEntry&) const = default;
    QString toString() const;
};
using TsKvEntry = BasicTsKvEntry;

// Converts the platform's attribute and time-series replies into entries.
struct RestJsonConverter {
    // A JSON list of {"key", "value", "lastUpdateTs"}; null or an empty list gives none.
    static std::vector<AttributeKvEntry> toAttributes(const Json& list);
    // A JSON object from key to a list of {"ts", "value"}; elements whose value is null
    // or missing are skipped. One flat list, key by key in the object's order.
    static std::vector<TsKvEntry> toTimeseries(const Json& map);
    // Object or list: JSON; flag; integer: LONG; other number: DOUBLE; text: STRING.
    // Anything else throws ThingsboardError(invalidArguments, "Can't parse value: ...").
    static BasicKvEntry parseValue(const QString& key, const Json& value);
};

// A time-stamped value as the WebSocket and the entity queries carry it; the value is
// kept as text (absent for null).
struct TsValue {
    std::int64_t ts = 0;
    std::optional<QString> value;

    bool operator==(const TsValue&) const = default;

    // {"ts", "value"}.
    static TsValue fromJson(const Json& json, const std::string& path = "TsValue");
    // [ts, value].
    static TsValue fromJsonList(const Json& list, const std::string& path = "TsValue");
    // The text of a value: null absent, text unchanged, numbers and flags in their text
    // form (a whole real keeps ".0"), objects and lists as JSON text.
    static std::optional<QString> valueText(const Json& value);
    QString toString() const;
};

struct ComparisonTsValue {
    TsValue current;
    std::optional<TsValue> previous;

    bool operator==(const ComparisonTsValue&) const = default;

    static ComparisonTsValue fromJson(const Json& json, const std::string& path = "ComparisonTsValue");
    QString toString() const;
};

} // namespace brenmor_client
