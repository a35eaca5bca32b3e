#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <QString>

// Every JSON value of the client keeps its key order and tells 2 from 2.0.
using Json = nlohmann::ordered_json;

// A record could not be read from JSON. `path()` names the record and key
// ("Target.roi.x"), `reason()` says what was wrong there.
class JsonReadError : public std::runtime_error {
public:
    JsonReadError(std::string path, std::string reason);

    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

// No bound on the values a parsed document may hold (its text's size bounds them).
inline constexpr std::size_t kAnyJsonValues = std::numeric_limits<std::size_t>::max();

// Why a parse of JSON text gave no value.
struct JsonParseError {
    enum class Kind {
        none,
        syntax, // not JSON
        tooDeep, // nested deeper than inputlimits::kMaxJsonDepth levels
        tooManyValues, // more values than the reader allows
    };
    Kind kind = Kind::none;
    std::string reason; // the parser's text, jsonTooDeepText() or jsonTooManyValuesText()
};

// Parses JSON text into `out`; false (with `out` discarded) when it is not JSON, nests
// arrays and objects deeper than inputlimits::kMaxJsonDepth levels, or holds more than
// `maxValues` values (each number, text, flag, null, list and object counts one). The
// parse stops where a limit is passed, so a document refused for its values costs no
// more than the values allowed. Objects are built in time linear in their keys (the
// last of two equal keys gives the value, at the place of the first). Every parse of
// outside JSON goes through here or the helpers below, so that no parsed value is deep
// enough for a walk over it to exhaust the stack.
bool parseJsonInto(
    const char* begin, const char* end, Json& out, JsonParseError& error, std::size_t maxValues = kAnyJsonValues);

// The same; throws JsonReadError("<text>", reason) when the text gives no value.
Json parseJson(const QByteArray& text);
Json parseJson(const std::string& text);
Json parseJson(const QString& text);
Json parseJson(const char* begin, const char* end, std::size_t maxValues = kAnyJsonValues);

// As parseJson, refusing text that holds more than `maxValues` values (see
// jsonValueCount) before anything is built: what a parsed value costs is bounded by
// its count of values, not by the length of its text.
Json parseJsonWithin(const char* begin, const char* end, std::int64_t maxValues);
Json parseJsonWithin(const std::string& text, std::int64_t maxValues);
Json parseJsonWithin(const QString& text, std::int64_t maxValues);

// The same, but a failure gives a discarded value (`is_discarded()`) instead of
// throwing, for readers that keep an undecodable body as text.
Json parseJsonOrDiscarded(const QByteArray& text);
Json parseJsonOrDiscarded(const std::string& text);

// Whether JSON text nests arrays and objects deeper than `limit` levels (text inside
// strings does not count). Reads the text once, without recursion.
bool jsonNestsDeeperThan(const char* begin, const char* end, int limit);

// Whether JSON text stops inside an array, an object or a string: a document cut off
// on its way (as a reply whose connection dropped between two chunks). Reads the text
// once, without recursion.
bool jsonEndsUnfinished(const char* begin, const char* end);

// The number of values in JSON text: every object, array, string, number, flag and
// null, members and elements alike (a text of nothing but an empty object holds one).
// Reads the text once, without recursion and without building anything, and stops
// counting once it passes `limit` (it then gives a number above `limit`). For text
// that is not JSON the count means nothing; the parse refuses such text anyway.
std::int64_t jsonValueCount(const char* begin, const char* end, std::int64_t limit);

// What one look over JSON text found, before it is parsed: whether it nests deeper
// than `maxDepth`, holds more than `maxValues` values, or holds a text (a string, as
// written, escapes included) longer than `maxTextBytes`.
enum class JsonTextCheck { ok, tooDeep, tooManyValues, textTooLong };
JsonTextCheck checkJsonText(const char* begin, const char* end, int maxDepth, std::int64_t maxValues,
    std::int64_t maxTextBytes = std::numeric_limits<std::int64_t>::max());

// The reason parseJson and parseJsonWithin give for text that nests too deeply.
std::string jsonTooDeepText();
// The reason parseJson and parseJsonWithin give for text that holds more than
// `maxValues` values, and the reason for a text longer than `maxTextBytes`.
std::string jsonTooManyValuesText(std::size_t maxValues);
std::string jsonTextTooLongText(std::int64_t maxTextBytes);

// Compact JSON text of a value (UTF-8, no spaces), as a device or the platform expects it.
std::string dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);

QString toQString(const std::string& text);
std::string toStdString(const QString& text);
