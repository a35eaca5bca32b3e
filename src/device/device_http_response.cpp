/*
 * Turns the status, content type and bytes of an HTTP reply into one value that callers read as an
 * object or as log text. The raw bytes are kept beside the decoded body.
 */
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
    // Parameters and case are ignored: "Application/JSON; charset=utf-8" becomes
    // "application/json".
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    const bool json = type == "application/json" || type.endsWith("+json") || type == "text/json";
    if (json) {
        Json decoded;
        JsonParseError error;
        if (parseJsonInto(
                body.constData(), body.constData() + body.size(), decoded, error, inputlimits::kDeviceJsonValues)) {
            response.data = JsonValue(std::move(decoded));
            return response;
        }
        // Only a syntax error falls through, so malformed JSON is kept as text below; a reply that
        // breaks a limit raises instead.
        if (error.kind != JsonParseError::Kind::syntax) {
            // "is JSON nested deeper than 256 levels", "holds more than 200000 values"
            const QString what = error.kind == JsonParseError::Kind::tooDeep ? QStringLiteral("is JSON ") : QString();
            throw DeviceCallError(QStringLiteral("The device's reply %1%2 (HTTP %3)")
                                      .arg(what, QString::fromStdString(error.reason))
                                      .arg(statusCode));
        }
    }
    // Going through QString replaces invalid UTF-8 with U+FFFD; nlohmann's dump() throws by
    // default on a string that holds invalid bytes.
    response.data = JsonValue(Json(QString::fromUtf8(body).toStdString()));
    return response;
}
