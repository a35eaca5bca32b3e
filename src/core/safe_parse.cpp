/*
 * Decodes bodies that may be JSON text or already decoded JSON, and extracts an error message from
 * them. The byte overload of getRpcError wraps its bytes as a JSON string, the Json overload has
 * safeParse decode that string, and messageOf then searches the resulting object.
 */
#include "core/safe_parse.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

Json safeParse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('['))) {
        return Json(text.toStdString());
    }
    Json parsed = parseJsonOrDiscarded(text.toStdString());
    if (parsed.is_discarded()) {
        return Json(text.toStdString());
    }
    return parsed;
}

Json safeParse(const Json& value)
{
    if (!value.is_string()) {
        return value;
    }
    // Only one level is decoded: strings inside the result stay strings.
    return safeParse(QString::fromStdString(value.get_ref<const std::string&>()));
}

namespace {

std::optional<QString> messageOf(const Json& object)
{
    for (const char* key : {"msg", "message", "error"}) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            continue;
        }
        const QString text = jsonread::textForm(*it).trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> getRpcError(const Json& replyBody)
{
    const Json body = safeParse(replyBody);
    if (!body.is_object()) {
        return std::nullopt;
    }
    std::optional<QString> message = messageOf(body);
    // The nested object is consulted only when the outer one has no usable message.
    if (!message) {
        auto inner = body.find("response");
        if (inner != body.end() && inner->is_object()) {
            message = messageOf(*inner);
        }
    }
    if (!message) {
        return std::nullopt;
    }
    // The greedy group runs to the final quote, so quotes within the message survive: a wrapped
    // "bad "x" value" yields bad "x" value.
    static const QRegularExpression wrapped(QStringLiteral("\\AFailed to process rpc command:\\s*\"(.+)\"\\z"));
    const auto match = wrapped.match(*message);
    if (match.hasMatch()) {
        return match.captured(1);
    }
    return message;
}

std::optional<QString> getRpcError(const std::optional<QByteArray>& replyBody)
{
    if (!replyBody) {
        return std::nullopt;
    }
    return getRpcError(Json(QString::fromUtf8(*replyBody).toStdString()));
}
