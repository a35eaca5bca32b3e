#include "device/device_http_response.h"

#include "core/input_limits.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"

#include <nlohmann/json.hpp>

#include <QList>

const Json* DeviceHttpResponse::object() const
{
    return body().is_object() ? &body() : nullptr;
}

QString DeviceHttpResponse::toString() const
{
    if (body().is_string()) {
        return maskSecretsInText(QString::fromStdString(body().get<std::string>()));
    }
    return data.toString();
}

DeviceHttpResponse DeviceHttpResponse::fromReply(int statusCode, const QByteArray& contentType, const QByteArray& body)
{
    DeviceHttpResponse response;
    response.statusCode = statusCode;
    response.rawBody = body;
    if (body.isEmpty()) {
        return response;
    }
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    const bool json = type == "application/json" || type.endsWith("+json") || type == "text/json";
    if (json) {
        if (jsonNestsDeeperThan(body.constData(), body.constData() + body.size(), inputlimits::kMaxJsonDepth)) {
            throw DeviceCallError(QStringLiteral("The device's reply is JSON %1 (HTTP %2)")
                                      .arg(QString::fromStdString(jsonTooDeepText()))
                                      .arg(statusCode));
        }
        Json decoded = parseJsonOrDiscarded(body);
        if (!decoded.is_discarded()) {
            response.data = JsonValue(decoded);
            return response;
        }
    }
    response.data = JsonValue(Json(QString::fromUtf8(body).toStdString()));
    return response;
}
