#include "platform/nop_reply.h"

#include "core/json_read.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

Json unwrapNopReply(const Json& input)
{
    Json body = input;
    if (body.is_string() && !body.get_ref<const std::string&>().empty()) {
        body = parseJson(body.get_ref<const std::string&>());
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
        return *data;
    }
    return body;
}

Json unwrapNopReply(const HttpResponse& response)
{
    if (const Json* body = response.jsonBody()) {
        return unwrapNopReply(*body);
    }
    if (response.bodyKind == HttpResponse::BodyKind::text) {
        return unwrapNopReply(Json(response.text.toStdString()));
    }
    return Json(std::string());
}

} // namespace brenmor_client
