#pragma once

#include "core/json.h"
#include "model/json_value.h"

#include <QByteArray>
#include <QString>

// One HTTP reply of the device (or of the platform's two-way RPC, which carries the
// device's reply). A body that the reply declares as JSON arrives decoded; any other
// body arrives as text, held as a JSON string. No body: JSON null.
struct DeviceHttpResponse {
    int statusCode = 0;
    JsonValue data;
    QByteArray rawBody;

    const Json& body() const { return data.json(); }
    bool hasBody() const { return !data.isNull(); }
    // The decoded body when it is a JSON object, else nullptr.
    const Json* object() const;

    // The body for a log line: JSON text or the text itself, secrets masked.
    QString toString() const;

    // A reply from its status, content type and bytes (the rules above). A JSON body
    // nested deeper than inputlimits::kMaxJsonDepth, or holding more than
    // inputlimits::kDeviceJsonValues values, raises DeviceCallError.
    static DeviceHttpResponse fromReply(int statusCode, const QByteArray& contentType, const QByteArray& body);
};
