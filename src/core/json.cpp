#include "core/json.h"

#include <nlohmann/json.hpp>

namespace {

std::string describe(const std::string& path, const std::string& reason)
{
    return "JSON read failed at " + path + ": " + reason;
}

} // namespace

JsonReadError::JsonReadError(std::string path, std::string reason)
    : std::runtime_error(describe(path, reason))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

Json parseJson(const std::string& text)
{
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        throw JsonReadError("<text>", e.what());
    }
}

Json parseJson(const QByteArray& text)
{
    return parseJson(text.toStdString());
}

Json parseJson(const QString& text)
{
    return parseJson(text.toStdString());
}

std::string dumpJson(const Json& value)
{
    // Invalid UTF-8 in a text is replaced rather than thrown: the writer never fails.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray dumpJsonBytes(const Json& value)
{
    return QByteArray::fromStdString(dumpJson(value));
}

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string toStdString(const QString& text)
{
    return text.toStdString();
}
