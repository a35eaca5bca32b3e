/*
 * Builds the errors of a device call and picks the outer members out of a reply. The error texts
 * all pass through the DeviceCallError constructor, which masks them, so the derived types and the
 * throws below do no masking themselves. check() hands a refusal back as a value, while
 * wholeReply() and replyData() throw; the references those two return point into the argument and
 * must not outlive it.
 */
#include "device/device_call_error.h"

#include "core/json_read.h"
#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

DeviceCallError::DeviceCallError(const QString& message)
    : std::runtime_error(maskSecretsInText(message).toStdString())
{
}

DeviceTransportError::DeviceTransportError(
    Kind kind, const QString& message, std::optional<DeviceHttpResponse> response)
    : DeviceCallError(message)
    , m_kind(kind)
    , m_response(std::move(response))
{
}

DeviceRefusalError::DeviceRefusalError(const QString& message, DeviceHttpResponse response)
    : DeviceCallError(message)
    , m_response(std::move(response))
{
}

std::optional<DeviceRefusalError> DeviceRefusalError::check(const DeviceHttpResponse& response)
{
    const Json* body = response.object();
    if (!body) {
        return std::nullopt;
    }
    auto code = body->find("code");
    if (code == body->end() || code->is_null()) {
        return std::nullopt;
    }
    const QString codeText = jsonread::textForm(*code);
    if (codeText == QLatin1String("200") || codeText == QLatin1String("0")) {
        return std::nullopt;
    }
    // A success message outweighs the code: code 500 with msg "Success" is no refusal.
    auto msg = body->find("msg");
    if (msg != body->end() && !msg->is_null() && jsonread::textForm(*msg).toLower() == QLatin1String("success")) {
        return std::nullopt;
    }
    // The first text that is not blank wins: msg " " with error "busy" gives "busy". If all three
    // are absent, null or blank, the code is named instead.
    for (const char* key : {"msg", "message", "error"}) {
        auto it = body->find(key);
        if (it != body->end() && !it->is_null()) {
            const QString text = jsonread::textForm(*it).trimmed();
            if (!text.isEmpty()) {
                return DeviceRefusalError(text, response);
            }
        }
    }
    return DeviceRefusalError(QStringLiteral("The device refused the request (code %1)").arg(codeText), response);
}

const Json& wholeReply(const DeviceHttpResponse& response, const char* method)
{
    if (const Json* body = response.object()) {
        return *body;
    }
    throw DeviceCallError(QStringLiteral("%1: the device's reply is not a JSON object").arg(QLatin1String(method)));
}

const Json& replyData(const Json& body, const char* method, ReplyDataForm form)
{
    auto data = body.find("data");
    if (form == ReplyDataForm::object && (data == body.end() || !data->is_object())) {
        throw DeviceCallError(QStringLiteral("%1: the reply has no \"data\" object").arg(QLatin1String(method)));
    }
    // With ReplyDataForm::any only absence raises; a `data` of null is returned as it is.
    if (data == body.end()) {
        throw DeviceCallError(QStringLiteral("%1: the reply has no \"data\"").arg(QLatin1String(method)));
    }
    return *data;
}
