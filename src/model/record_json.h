/*
 * Converts lists, optional fields and nested records between C++ values and JSON. Writers build a
 * Json value and turn an absent optional into null. List readers all run through readList, which
 * extends the path with the element index, so an error can name the exact element. The opt readers
 * return nullopt when the reader finds no value, whereas the require readers leave that case to
 * the reader's own require calls. A record type used as T needs toJson() for writing and a static
 * fromJson(json, path) for reading.
 */
#pragma once

// Helpers of the records' JSON readers and writers; include from sources only
// (it pulls in the full JSON library).

#include "core/json.h"
#include "core/json_read.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace recordjson {

inline Json text(const QString& value)
{
    // toStdString() gives UTF-8, the encoding the JSON library expects of its strings.
    return value.toStdString();
}

inline Json optText(const std::optional<QString>& value)
{
    // Both arms must have the type Json, hence the spelled-out Json(nullptr).
    return value ? text(*value) : Json(nullptr);
}

// Picks the conversion by type at compile time: texts through text(), numbers and bool directly,
// and other types through their toJson(). Only the chosen branch is instantiated, so a plain
// number needs no toJson().
template <typename T> Json opt(const std::optional<T>& value)
{
    if (!value) {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, QString>) {
        return text(*value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return Json(*value);
    } else {
        return value->toJson();
    }
}

inline Json texts(const QList<QString>& values)
{
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // Json would stay null.
    Json out = Json::array();
    for (const QString& v : values) {
        out.push_back(text(v));
    }
    return out;
}

inline Json integers(const QList<std::int64_t>& values)
{
    Json out = Json::array();
    for (std::int64_t v : values) {
        out.push_back(v);
    }
    return out;
}

template <typename T> Json records(const QList<T>& values)
{
    // An empty list gives [] here too; elements keep their order.
    Json out = Json::array();
    for (const T& v : values) {
        out.push_back(v.toJson());
    }
    return out;
}

// The index counts from zero: "targets" with index 2 gives "targets[2]".
inline std::string itemPath(const std::string& path, std::size_t index)
{
    return path + '[' + std::to_string(index) + ']';
}

// Each element of a JSON array through `readItem(element, path)`.
template <typename T, typename ReadItem>
QList<T> readList(const Json& array, const std::string& path, ReadItem&& readItem)
{
    QList<T> out;
    out.reserve(static_cast<qsizetype>(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        // Elements are read in order, so the first bad one decides the error. Its path grows with
        // nesting: a list inside "items[1]" yields paths that begin with that text.
        out.push_back(readItem(array[i], itemPath(path, i)));
    }
    return out;
}

// A list of records, each a JSON object read by T::fromJson(value, path).
template <typename T> QList<T> readRecords(const Json& array, const std::string& path)
{
    return readList<T>(array, path, [](const Json& v, const std::string& p) { return T::fromJson(v, p); });
}

inline QList<QString> readTexts(const Json& array, const std::string& path)
{
    // Each element goes through jsonread::string with its own path, so an error names the element
    // and not just the list.
    return readList<QString>(array, path, [](const Json& v, const std::string& p) { return jsonread::string(v, p); });
}

// The nested record under `key`: absent when missing or null, a failure when it is not an object.
template <typename T> std::optional<T> optRecord(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.object(key);
    if (!v) {
        return std::nullopt;
    }
    // Extending the path with the key lets an error inside the nested record show where that
    // record sits.
    return T::fromJson(*v, r.pathOf(key));
}

template <typename T> T requireRecord(const JsonObjectReader& r, std::string_view key)
{
    return T::fromJson(r.requireObject(key), r.pathOf(key));
}

// Keeps absent and empty apart: no array gives nullopt, [] gives a present list with no elements.
template <typename T> std::optional<QList<T>> optRecords(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.array(key);
    if (!v) {
        return std::nullopt;
    }
    return readRecords<T>(*v, r.pathOf(key));
}

template <typename T> QList<T> requireRecords(const JsonObjectReader& r, std::string_view key)
{
    // requireArray runs before any element is read, so a bad list is reported under its key and a
    // bad element under its index.
    return readRecords<T>(r.requireArray(key), r.pathOf(key));
}

inline std::optional<QList<QString>> optTexts(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.array(key);
    if (!v) {
        return std::nullopt;
    }
    // Reached for an empty array as well, which gives a present, empty list.
    return readTexts(*v, r.pathOf(key));
}

inline QList<QString> requireTexts(const JsonObjectReader& r, std::string_view key)
{
    return readTexts(r.requireArray(key), r.pathOf(key));
}

} // namespace recordjson

namespace recordjson {

inline Json reals(const QList<double>& values)
{
    Json out = Json::array();
    for (double v : values) {
        out.push_back(v);
    }
    return out;
}

inline QList<double> readReals(const Json& array, const std::string& path)
{
    // Elements are taken through jsonread::real, so the list holds doubles whatever the form of
    // the number in the JSON.
    return readList<double>(array, path, [](const Json& v, const std::string& p) { return jsonread::real(v, p); });
}

inline std::optional<QList<double>> optReals(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.array(key);
    if (!v) {
        return std::nullopt;
    }
    return readReals(*v, r.pathOf(key));
}

inline QList<double> requireReals(const JsonObjectReader& r, std::string_view key)
{
    return readReals(r.requireArray(key), r.pathOf(key));
}

// The value under `key` as it is; JSON null when the key is missing.
inline Json freeValue(const JsonObjectReader& r, std::string_view key)
{
    const Json* v = r.find(key);
    // Returns an independent copy, so the result does not depend on the lifetime of the document
    // being read. A missing key and a stored null give the same result.
    return v ? *v : Json(nullptr);
}

} // namespace recordjson
