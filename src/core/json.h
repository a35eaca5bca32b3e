#pragma once

#include <nlohmann/json_fwd.hpp>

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

// Parses JSON text; throws JsonReadError("<text>", reason) when it is not JSON or
// nests arrays and objects deeper than inputlimits::kMaxJsonDepth levels. Every parse
// of outside JSON goes through here (or parseJsonOrDiscarded), so that no parsed value
// is deep enough for a walk over it to exhaust the stack.
Json parseJson(const QByteArray& text);
Json parseJson(const std::string& text);
Json parseJson(const QString& text);
Json parseJson(const char* begin, const char* end);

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

// The reason parseJson gives for text that nests too deeply.
std::string jsonTooDeepText();

// Compact JSON text of a value (UTF-8, no spaces), as a device or the platform expects it.
std::string dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);

QString toQString(const std::string& text);
std::string toStdString(const QString& text);
