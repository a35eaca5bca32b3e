/*
 * Picks members out of JSON replies and turns them into texts, integers, flags and dates without
 * throwing on an unexpected kind. A caller first gets a pointer from member or firstMember, then
 * hands it to text, integer or flag, which take nullptr as "nothing". A lookup and a conversion
 * can therefore be chained without a check in between.
 */
#include "platform/nop_json.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace brenmor_client::nopjson {

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    // The pointer leads into `object`, so it is valid only while that object lives unchanged. A
    // JSON null counts as a missing key.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json* firstMember(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (const Json* v = member(object, key)) {
            return v;
        }
    }
    return nullptr;
}

std::optional<QString> text(const Json* value)
{
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    QString out = jsonread::textForm(*value).trimmed();
    if (out.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::int64_t> integer(const Json* value)
{
    if (!value) {
        return std::nullopt;
    }
    // Numbers are truncated here, texts must be whole integers: the number 12.9 gives 12, the text
    // "12.9" fails in toLongLong and gives nothing.
    if (value->is_number()) {
        return jsonread::lenientInt64(*value, RealToInt::Truncate);
    }
    const QString digits = jsonread::textForm(*value).trimmed();
    bool ok = false;
    const qlonglong parsed = digits.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(parsed);
}

std::optional<bool> flag(const Json* value)
{
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0.0;
    }
    const QString t = jsonread::textForm(*value).trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1")) {
        return true;
    }
    if (t == QLatin1String("false") || t == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

std::optional<QDateTime> isoDateTime(const QString& input)
{
    QString t = input.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    // "2025-03-07 09:05:03" is read like "2025-03-07T09:05:03".
    static const QRegularExpression kSpaceSeparated(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    // The digit after the blank is captured and put back, so other blanks stay as they are.
    t.replace(kSpaceSeparated, QStringLiteral("\\1T\\2"));
    QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace brenmor_client::nopjson
