#pragma once

// Reading and writing helpers shared by the platform record sources (not a public
// header: it brings the full JSON library).

#include "core/json_read.h"
#include "model/record_json.h"
#include "platform/base_data.h"
#include "platform/enum_text.h"
#include "platform/text_form.h"

#include <nlohmann/json.hpp>

namespace brenmor_client::detail {

// A record's own "id": absent or null gives nothing; otherwise an object with both
// "id" ("Missing id!") and "entityType" of the expected type.
std::optional<EntityId> readOwnId(const JsonObjectReader& r, EntityType expected);

// An id field: absent or null gives nothing; otherwise an id object of type IdT.
template <typename IdT> std::optional<IdT> readId(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.object(key);
    if (!v) {
        return std::nullopt;
    }
    return IdT::fromJson(*v, r.pathOf(key));
}

template <typename IdT> IdT requireId(const JsonObjectReader& r, std::string_view key)
{
    auto id = readId<IdT>(r, key);
    if (!id) {
        r.fail(key, "missing id object");
    }
    return *id;
}

inline std::optional<EntityId> readAnyId(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.object(key);
    if (!v) {
        return std::nullopt;
    }
    return EntityId::fromJson(*v, r.pathOf(key));
}

inline EntityId requireAnyId(const JsonObjectReader& r, std::string_view key)
{
    auto id = readAnyId(r, key);
    if (!id) {
        r.fail(key, "missing id object");
    }
    return *id;
}

// Strict integers: a JSON real is a value of another kind.
inline std::optional<std::int64_t> readInt(const JsonObjectReader& r, std::string_view key)
{
    return r.integer<std::int64_t>(key, RealToInt::Reject);
}

inline std::int64_t requireInt(const JsonObjectReader& r, std::string_view key)
{
    return r.requireInteger<std::int64_t>(key, RealToInt::Reject);
}

template <PlatformEnum E> std::optional<E> readEnum(const JsonObjectReader& r, std::string_view key)
{
    auto text = r.string(key);
    if (!text) {
        return std::nullopt;
    }
    return requireEnumFromText<E>(*text, r.pathOf(key));
}

template <PlatformEnum E> E requireEnum(const JsonObjectReader& r, std::string_view key)
{
    return requireEnumFromText<E>(r.requireString(key), r.pathOf(key));
}

// A JSON object or null.
OptionalJson readObjectValue(const JsonObjectReader& r, std::string_view key);

template <typename IdT> void readBase(const JsonObjectReader& r, IdBased<IdT>& record)
{
    if (auto id = readOwnId(r, IdT::kEntityType)) {
        record.id = IdT(id->id());
    }
}

template <typename IdT> void readBase(const JsonObjectReader& r, BaseData<IdT>& record)
{
    readBase(r, static_cast<IdBased<IdT>&>(record));
    record.createdTime = readInt(r, "createdTime");
}

template <typename IdT> void readBase(const JsonObjectReader& r, AdditionalInfoBased<IdT>& record)
{
    readBase(r, static_cast<BaseData<IdT>&>(record));
    record.additionalInfo = readObjectValue(r, "additionalInfo");
}

template <typename IdT> void writeBase(Json& out, const IdBased<IdT>& record)
{
    if (record.id) {
        out["id"] = record.id->toJson();
    }
}

template <typename IdT> void writeBase(Json& out, const BaseData<IdT>& record)
{
    writeBase(out, static_cast<const IdBased<IdT>&>(record));
    if (record.createdTime) {
        out["createdTime"] = *record.createdTime;
    }
}

template <typename IdT> void writeBase(Json& out, const AdditionalInfoBased<IdT>& record)
{
    writeBase(out, static_cast<const BaseData<IdT>&>(record));
    if (record.additionalInfo) {
        out["additionalInfo"] = *record.additionalInfo;
    }
}

// Optional writers: leave the key out (or write null, with `nullWhenAbsent`).
template <typename T>
void putOptional(Json& out, const char* key, const std::optional<T>& value, bool nullWhenAbsent = false)
{
    if (value) {
        if constexpr (std::is_same_v<T, QString>) {
            out[key] = value->toStdString();
        } else if constexpr (std::is_base_of_v<EntityId, T>) {
            out[key] = value->toJson();
        } else if constexpr (PlatformEnum<T>) {
            out[key] = toShortString(*value).toStdString();
        } else {
            out[key] = *value;
        }
    } else if (nullWhenAbsent) {
        out[key] = nullptr;
    }
}

inline void putText(Json& out, const char* key, const QString& value)
{
    out[key] = value.toStdString();
}

} // namespace brenmor_client::detail
