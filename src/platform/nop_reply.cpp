/*
 * Strips the status envelope from an operation reply, or throws the error it reports. The
 * HttpResponse overload turns the response into one Json value and passes it to the Json overload,
 * which does the checking.
 */
#include "platform/nop_reply.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

Json unwrapNopReply(Json body)
{
    if (body.is_string() && !body.get_ref<const std::string&>().empty()) {
        // Parsed into a separate value first, because the text being read belongs to `body` and is
        // destroyed by the assignment.
        Json parsed = parseJsonWithin(body.get_ref<const std::string&>(), inputlimits::kPlatformReplyValues);
        body = std::move(parsed);
    }
    if (!body.is_object()) {
        return body;
    }
    std::optional<std::int64_t> status;
    if (auto it = body.find("status"); it != body.end()) {
        status = jsonread::looseInt64(*it);
    }
    const auto code = body.find("code");
    const bool hasCode = code != body.end() && !code->is_null();
    // A readable status decides alone: status 0 with a "code" succeeds. Without one, a "code" that
    // is not null means failure, even the number 0.
    const bool failed = status ? *status != 0 : hasCode;
    if (failed) {
        QString message;
        if (auto msg = body.find("msg"); msg != body.end() && !msg->is_null()) {
            message = jsonread::textForm(*msg).trimmed();
        } else if (auto m = body.find("message"); m != body.end() && !m->is_null()) {
            message = jsonread::textForm(*m).trimmed();
        }
        if (message.isEmpty()) {
            message = QStringLiteral("Nop request failed");
        }
        ThingsboardError error(message, ThingsBoardErrorCode::general, jsonread::lenientNarrow<int>(status));
        if (hasCode) {
            error.cause = *code;
        }
        throw error;
    }
    if (auto data = body.find("data"); data != body.end()) {
        // Moved out to a local, since `data` is part of `body`.
        Json unwrapped = std::move(*data);
        return unwrapped;
    }
    return body;
}

Json unwrapNopReply(HttpResponse response)
{
    if (response.bodyKind == HttpResponse::BodyKind::json) {
        Json body = std::move(*response.json);
        return unwrapNopReply(std::move(body));
    }
    if (response.bodyKind == HttpResponse::BodyKind::text) {
        std::string text = response.text.toStdString();
        // Frees the UTF-16 text before parsing, so that a large reply is not held twice.
        response.text = QString();
        return unwrapNopReply(Json(std::move(text)));
    }
    return Json(std::string());
}

} // namespace brenmor_client
