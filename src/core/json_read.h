#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Typed readers over one JSON object, in three families:
//
//  - strict (`string`, `integer`, `real`, `boolean`, `object`, `array`): a missing
//    key or null gives nothing, a value of another JSON type fails the read;
//    `require*` also fails on a missing key or null.
//  - lenient (`lenient*`): a value of another JSON type gives nothing; never fails.
//  - loose (`loose*`): like lenient, but numbers also come from numeric text and
//    flags from "true"/"false" and 1/0, as the platform's operation calls send them.
//
// Integers are told from reals. An integer reader takes a JSON integer, or a real
// truncated toward zero when the policy allows it; a value outside the target
// type's range, NaN or an infinity fails (strict) or gives nothing (lenient).
// Every failure throws JsonReadError with the key path.

enum class RealToInt {
    Truncate, // a real is truncated toward zero
    Reject, // only JSON integers are integers
};

class JsonObjectReader {
public:
    // `value` must be a JSON object, else JsonReadError at `path`.
    JsonObjectReader(const Json& value, std::string path);

    const Json& json() const { return *m_value; }
    const std::string& path() const { return m_path; }
    std::string pathOf(std::string_view key) const;

    // The value under `key`, or nullptr when the key is missing or null.
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    bool containsKey(std::string_view key) const;

    // strict
    std::optional<QString> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    template <typename T = std::int64_t>
    std::optional<T> integer(std::string_view key, RealToInt policy = RealToInt::Truncate) const;
    std::optional<double> real(std::string_view key) const;
    const Json* object(std::string_view key) const;
    const Json* array(std::string_view key) const;
    std::optional<JsonObjectReader> child(std::string_view key) const;

    QString requireString(std::string_view key) const;
    bool requireBoolean(std::string_view key) const;
    template <typename T = std::int64_t>
    T requireInteger(std::string_view key, RealToInt policy = RealToInt::Truncate) const;
    double requireReal(std::string_view key) const;
    const Json& requireObject(std::string_view key) const;
    const Json& requireArray(std::string_view key) const;
    JsonObjectReader requireChild(std::string_view key) const;

    // lenient
    std::optional<QString> lenientString(std::string_view key) const;
    std::optional<bool> lenientBoolean(std::string_view key) const;
    template <typename T = std::int64_t>
    std::optional<T> lenientInteger(std::string_view key, RealToInt policy = RealToInt::Truncate) const;
    std::optional<double> lenientReal(std::string_view key) const;

    // loose
    std::optional<QString> looseString(std::string_view key) const;
    std::optional<bool> looseBoolean(std::string_view key) const;
    template <typename T = std::int64_t> std::optional<T> looseInteger(std::string_view key) const;
    std::optional<double> looseReal(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, const std::string& reason) const;

private:
    const Json* m_value;
    std::string m_path;
};

// Value-level readers, for list items and single values. `path` names the value.
namespace jsonread {

// Name of a JSON value's type as used in error texts ("string", "integer", ...).
const char* typeName(const Json& value);

QString string(const Json& value, const std::string& path);
bool boolean(const Json& value, const std::string& path);
std::int64_t int64(const Json& value, const std::string& path, RealToInt policy = RealToInt::Truncate);
double real(const Json& value, const std::string& path);

// Range check of an integer already read; throws on overflow of T.
template <typename T> T narrow(std::int64_t v, const std::string& path)
{
    if constexpr (!std::is_same_v<T, std::int64_t>) {
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())
            || v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            throw JsonReadError(path, "integer out of range: " + std::to_string(v));
        }
    }
    return static_cast<T>(v);
}

template <typename T = std::int64_t>
T integer(const Json& value, const std::string& path, RealToInt policy = RealToInt::Truncate)
{
    return narrow<T>(int64(value, path, policy), path);
}

// Lenient forms: nothing instead of a failure.
std::optional<QString> lenientString(const Json& value);
std::optional<bool> lenientBoolean(const Json& value);
std::optional<std::int64_t> lenientInt64(const Json& value, RealToInt policy = RealToInt::Truncate);
std::optional<double> lenientReal(const Json& value);

// Loose forms: numeric text, "true"/"false", 1/0.
std::optional<std::int64_t> looseInt64(const Json& value);
std::optional<double> looseReal(const Json& value);
std::optional<bool> looseBoolean(const Json& value);

// A value's text form: a text as it is, a number in its shortest form, a flag as
// "true"/"false", null as "null", lists and objects as compact JSON.
QString textForm(const Json& value);

template <typename T> std::optional<T> lenientNarrow(std::optional<std::int64_t> v)
{
    if (!v) {
        return std::nullopt;
    }
    if constexpr (!std::is_same_v<T, std::int64_t>) {
        if (*v < static_cast<std::int64_t>(std::numeric_limits<T>::min())
            || *v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
    }
    return static_cast<T>(*v);
}

} // namespace jsonread

template <typename T> std::optional<T> JsonObjectReader::integer(std::string_view key, RealToInt policy) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return jsonread::integer<T>(*v, pathOf(key), policy);
}

template <typename T> T JsonObjectReader::requireInteger(std::string_view key, RealToInt policy) const
{
    auto v = integer<T>(key, policy);
    if (!v) {
        fail(key, "missing integer");
    }
    return *v;
}

template <typename T> std::optional<T> JsonObjectReader::lenientInteger(std::string_view key, RealToInt policy) const
{
    const Json* v = find(key);
    return v ? jsonread::lenientNarrow<T>(jsonread::lenientInt64(*v, policy)) : std::nullopt;
}

template <typename T> std::optional<T> JsonObjectReader::looseInteger(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::lenientNarrow<T>(jsonread::looseInt64(*v)) : std::nullopt;
}
