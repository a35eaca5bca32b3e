#include "core/json.h"

#include "core/input_limits.h"

#include <nlohmann/json.hpp>

#include <limits>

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

namespace {

struct JsonScan {
    int depth = 0; // where the text ends
    bool inString = false;
    bool tooDeep = false;
    // 1 + the commas outside strings + the non-empty arrays and objects: each comma
    // separates two members or elements of one container, and each non-empty
    // container holds one more than it has commas.
    std::int64_t values = 1;
    bool tooManyValues = false;
    bool textTooLong = false;
};

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// One pass over JSON text counting the nesting of arrays and objects outside strings,
// and its values; stops early once it passes `depthLimit` or `valueLimit`.
JsonScan scanJson(const char* begin, const char* end, int depthLimit,
    std::int64_t valueLimit = std::numeric_limits<std::int64_t>::max(),
    std::int64_t textLimit = std::numeric_limits<std::int64_t>::max())
{
    JsonScan scan;
    int& depth = scan.depth;
    bool& inString = scan.inString;
    const char* textStart = nullptr; // the opening quote of the text being read
    bool justOpened = false; // the last character outside blanks opened a container
    if (begin < end && scan.values > valueLimit) {
        scan.tooManyValues = true;
        return scan;
    }
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                if (end - p > 1) {
                    ++p; // the escaped character, whatever it is
                }
            } else if (c == '"') {
                inString = false;
                if (p - textStart - 1 > textLimit) {
                    scan.textTooLong = true;
                    return scan;
                }
            }
            continue;
        }
        if (justOpened && !isJsonSpace(c)) {
            justOpened = false;
            if (c != ']' && c != '}' && ++scan.values > valueLimit) {
                scan.tooManyValues = true;
                return scan;
            }
        }
        switch (c) {
        case '"':
            inString = true;
            textStart = p;
            break;
        case '[':
        case '{':
            if (++depth > depthLimit) {
                scan.tooDeep = true;
                return scan;
            }
            justOpened = true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            if (++scan.values > valueLimit) {
                scan.tooManyValues = true;
                return scan;
            }
            break;
        default:
            break;
        }
    }
    if (inString && end - textStart - 1 > textLimit) {
        scan.textTooLong = true;
    }
    return scan;
}

} // namespace

bool jsonNestsDeeperThan(const char* begin, const char* end, int limit)
{
    return scanJson(begin, end, limit).tooDeep;
}

bool jsonEndsUnfinished(const char* begin, const char* end)
{
    const JsonScan scan = scanJson(begin, end, std::numeric_limits<int>::max());
    return scan.depth > 0 || scan.inString;
}

std::int64_t jsonValueCount(const char* begin, const char* end, std::int64_t limit)
{
    return scanJson(begin, end, std::numeric_limits<int>::max(), limit).values;
}

JsonTextCheck checkJsonText(
    const char* begin, const char* end, int maxDepth, std::int64_t maxValues, std::int64_t maxTextBytes)
{
    const JsonScan scan = scanJson(begin, end, maxDepth, maxValues, maxTextBytes);
    if (scan.tooDeep) {
        return JsonTextCheck::tooDeep;
    }
    if (scan.textTooLong) {
        return JsonTextCheck::textTooLong;
    }
    return scan.tooManyValues ? JsonTextCheck::tooManyValues : JsonTextCheck::ok;
}

std::string jsonTooDeepText()
{
    return "nested deeper than " + std::to_string(inputlimits::kMaxJsonDepth) + " levels";
}

std::string jsonTooManyValuesText(std::int64_t maxValues)
{
    return "holding more than " + std::to_string(maxValues) + " values";
}

std::string jsonTextTooLongText(std::int64_t maxTextBytes)
{
    return "holding a text longer than " + std::to_string(maxTextBytes) + " bytes";
}

Json parseJson(const char* begin, const char* end)
{
    if (jsonNestsDeeperThan(begin, end, inputlimits::kMaxJsonDepth)) {
        throw JsonReadError("<text>", jsonTooDeepText());
    }
    try {
        return Json::parse(begin, end);
    } catch (const Json::exception& e) {
        throw JsonReadError("<text>", e.what());
    }
}

Json parseJsonWithin(const char* begin, const char* end, std::int64_t maxValues)
{
    switch (checkJsonText(begin, end, inputlimits::kMaxJsonDepth, maxValues)) {
    case JsonTextCheck::tooDeep:
        throw JsonReadError("<text>", jsonTooDeepText());
    case JsonTextCheck::tooManyValues:
        throw JsonReadError("<text>", jsonTooManyValuesText(maxValues));
    case JsonTextCheck::textTooLong: // no limit asked for
    case JsonTextCheck::ok:
        break;
    }
    try {
        return Json::parse(begin, end);
    } catch (const Json::exception& e) {
        throw JsonReadError("<text>", e.what());
    }
}

Json parseJsonWithin(const std::string& text, std::int64_t maxValues)
{
    return parseJsonWithin(text.data(), text.data() + text.size(), maxValues);
}

Json parseJsonWithin(const QString& text, std::int64_t maxValues)
{
    return parseJsonWithin(text.toStdString(), maxValues);
}

Json parseJson(const std::string& text)
{
    return parseJson(text.data(), text.data() + text.size());
}

Json parseJson(const QByteArray& text)
{
    return parseJson(text.constData(), text.constData() + text.size());
}

Json parseJson(const QString& text)
{
    return parseJson(text.toStdString());
}

namespace {

Json discardedOr(const char* begin, const char* end)
{
    if (jsonNestsDeeperThan(begin, end, inputlimits::kMaxJsonDepth)) {
        return Json(Json::value_t::discarded);
    }
    return Json::parse(begin, end, nullptr, false);
}

} // namespace

Json parseJsonOrDiscarded(const QByteArray& text)
{
    return discardedOr(text.constData(), text.constData() + text.size());
}

Json parseJsonOrDiscarded(const std::string& text)
{
    return discardedOr(text.data(), text.data() + text.size());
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
