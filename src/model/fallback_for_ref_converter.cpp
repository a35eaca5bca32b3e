/*
 * Maps the three wire shapes of a fallback reference to an optional FallbackForRef and back,
 * choosing by JSON type when reading and by the presence of a point when writing.
 */
#include "model/fallback_for_ref_converter.h"

#include "core/json_read.h"
#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

std::optional<FallbackForRef> FallbackForRefConverter::fromJson(const Json& value, const std::string& path)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_number()) {
        // The bare number 3 becomes pathId 3 with no point.
        return FallbackForRef {jsonread::int64(value, path), std::nullopt};
    }
    if (value.is_object()) {
        return FallbackForRef::fromJson(value, path);
    }
    // The value is passed through maskSecrets before its text goes into the error message.
    throw JsonReadError(path, "Unsupported fallbackFor: " + jsonread::textForm(maskSecrets(value)).toStdString());
}

std::optional<FallbackForRef> FallbackForRefConverter::read(const JsonObjectReader& reader, std::string_view key)
{
    const Json* v = reader.find(key);
    if (!v) {
        return std::nullopt;
    }
    return fromJson(*v, reader.pathOf(key));
}

Json FallbackForRefConverter::toJson(const std::optional<FallbackForRef>& ref)
{
    if (!ref) {
        return nullptr;
    }
    if (!ref->pointId) {
        return ref->pathId;
    }
    Json j = Json::object();
    j["pathId"] = ref->pathId;
    // The point is known to be present here, since the bare-id case has returned.
    j["pointId"] = *ref->pointId;
    return j;
}
