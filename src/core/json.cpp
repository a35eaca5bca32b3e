#include "core/json.h"

#include "core/input_limits.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

std::string jsonTextTooLongText(std::int64_t maxTextBytes)
{
    return "holding a text longer than " + std::to_string(maxTextBytes) + " bytes";
}

std::string jsonTooManyValuesText(std::size_t maxValues)
{
    return "holds more than " + std::to_string(maxValues) + " values";
}

namespace {

// Builds the value of a document from the parser's events, as the library's own
// builder does, with two differences: it stops at the depth and value limits, and it
// finds the earlier key of a large object through an index instead of a walk over the
// keys before it (the library's ordered objects search their keys one by one, so an
// object of n keys took n * n / 2 comparisons: tens of seconds for a megabyte of keys).
class DocumentBuilder {
public:
    using ObjectEntries = Json::object_t::Container;

    explicit DocumentBuilder(std::size_t maxValues)
        : m_maxValues(maxValues)
    {
    }

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return put(value); }
    bool string(std::string& value)
    {
        // A long text is taken from the parser's buffer rather than copied (pictures
        // arrive as megabytes of Base64); a short one is copied, which leaves the
        // buffer its room for the next.
        if (value.size() > kMoveTextFrom) {
            return put(std::move(value));
        }
        return put(value);
    }
    bool binary(Json::binary_t&) { return fail(JsonParseError::Kind::syntax, "binary values are not JSON"); }

    bool start_object(std::size_t) { return put(Json::value_t::object) && open(); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return put(Json::value_t::array) && open(); }
    bool end_array() { return close(); }

    bool key(std::string& name)
    {
        Open& top = m_open.back();
        ObjectEntries& entries = top.value->get_ref<Json::object_t&>();
        std::size_t at = find(top, entries, name);
        if (at == kNotFound) {
            at = entries.size();
            entries.emplace_back(std::move(name), Json());
            if (top.index) {
                top.index->insert(at);
            } else if (entries.size() >= kIndexFrom) {
                top.index = std::make_unique<KeyIndex>(entries.size() * 2, KeyHash {&entries}, KeyEqual {&entries});
                for (std::size_t i = 0; i < entries.size(); ++i) {
                    top.index->insert(i);
                }
            }
        }
        m_slot = &entries[at].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception& e)
    {
        return fail(JsonParseError::Kind::syntax, e.what());
    }

    Json& root() { return m_root; }
    JsonParseError& error() { return m_error; }

private:
    static constexpr std::size_t kMoveTextFrom = 4096;
    // Below this many keys a walk over them is faster than an index.
    static constexpr std::size_t kIndexFrom = 32;
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    // The keys of one object by their place in it, looked up by text.
    struct KeyHash {
        using is_transparent = void;
        const ObjectEntries* entries;
        std::size_t operator()(std::size_t at) const { return (*this)(std::string_view((*entries)[at].first)); }
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view> {}(name); }
    };
    struct KeyEqual {
        using is_transparent = void;
        const ObjectEntries* entries;
        std::string_view name(std::size_t at) const { return (*entries)[at].first; }
        bool operator()(std::size_t a, std::size_t b) const { return name(a) == name(b); }
        bool operator()(std::string_view a, std::size_t b) const { return a == name(b); }
        bool operator()(std::size_t a, std::string_view b) const { return name(a) == b; }
    };
    using KeyIndex = std::unordered_set<std::size_t, KeyHash, KeyEqual>;

    struct Open {
        Json* value;
        std::unique_ptr<KeyIndex> index; // objects of kIndexFrom keys or more
    };

    static std::size_t find(const Open& top, const ObjectEntries& entries, const std::string& name)
    {
        if (top.index) {
            auto it = top.index->find(std::string_view(name));
            return it == top.index->end() ? kNotFound : *it;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first == name) {
                return i;
            }
        }
        return kNotFound;
    }

    bool fail(JsonParseError::Kind kind, std::string reason)
    {
        m_error.kind = kind;
        m_error.reason = std::move(reason);
        return false;
    }

    template <typename Value> bool put(Value&& value)
    {
        if (++m_values > m_maxValues) {
            return fail(JsonParseError::Kind::tooManyValues, jsonTooManyValuesText(m_maxValues));
        }
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            m_last = &m_root;
            return true;
        }
        Json& top = *m_open.back().value;
        if (top.is_array()) {
            Json::array_t& items = top.get_ref<Json::array_t&>();
            items.emplace_back(std::forward<Value>(value));
            m_last = &items.back();
        } else {
            *m_slot = Json(std::forward<Value>(value));
            m_last = m_slot;
        }
        return true;
    }

    // The list or object just put becomes the one that takes the next values.
    bool open()
    {
        if (m_open.size() >= static_cast<std::size_t>(inputlimits::kMaxJsonDepth)) {
            return fail(JsonParseError::Kind::tooDeep, jsonTooDeepText());
        }
        m_open.push_back(Open {m_last, nullptr});
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    std::size_t m_maxValues;
    std::size_t m_values = 0;
    Json m_root;
    Json* m_last = nullptr; // the value put last
    Json* m_slot = nullptr; // where the value of the key just read goes
    std::vector<Open> m_open;
    JsonParseError m_error;
};

} // namespace

bool parseJsonInto(const char* begin, const char* end, Json& out, JsonParseError& error, std::size_t maxValues)
{
    DocumentBuilder builder(maxValues);
    if (!Json::sax_parse(begin, end, &builder)) {
        error = std::move(builder.error());
        out = Json(Json::value_t::discarded);
        return false;
    }
    error = JsonParseError {};
    out = std::move(builder.root());
    return true;
}

Json parseJson(const char* begin, const char* end, std::size_t maxValues)
{
    Json value;
    JsonParseError error;
    if (!parseJsonInto(begin, end, value, error, maxValues)) {
        throw JsonReadError("<text>", error.reason);
    }
    return value;
}

Json parseJsonWithin(const char* begin, const char* end, std::int64_t maxValues)
{
    switch (checkJsonText(begin, end, inputlimits::kMaxJsonDepth, maxValues)) {
    case JsonTextCheck::tooDeep:
        throw JsonReadError("<text>", jsonTooDeepText());
    case JsonTextCheck::tooManyValues:
        throw JsonReadError("<text>", jsonTooManyValuesText(static_cast<std::size_t>(maxValues)));
    case JsonTextCheck::textTooLong: // no limit asked for
    case JsonTextCheck::ok:
        break;
    }
    return parseJson(begin, end);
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
    Json value;
    JsonParseError error;
    parseJsonInto(begin, end, value, error);
    return value;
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
