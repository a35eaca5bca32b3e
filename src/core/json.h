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

// Parses JSON text; throws JsonReadError("<text>", parser message) when it is not JSON.
Json parseJson(const QByteArray& text);
Json parseJson(const std::string& text);
Json parseJson(const QString& text);

// Compact JSON text of a value (UTF-8, no spaces), as a device or the platform expects it.
std::string dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);

QString toQString(const std::string& text);
std::string toStdString(const QString& text);
