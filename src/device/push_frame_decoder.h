#pragma once

#include "core/json.h"
#include "device/web_socket_message.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A push frame that cannot be decoded or classified; the frame is dropped and its
// error goes to the handler of uncaught errors. The text never holds a secret.
class PushFrameError : public std::runtime_error {
public:
    explicit PushFrameError(const QString& text);

    QString text() const { return QString::fromUtf8(what()); }
};

// The frame decoder of the device push channel.
//
// `parsePushFrame` classifies one decoded frame (a JSON object); the first rule that
// applies decides:
//  1. `Attributes` (null counts as {}): exactly {`wyDeviceStatus`: text} gives
//     DeviceStatusMessage; 1, 2 or 4 keys among them `motor1Angle` or `motor2Angle`
//     give MotorAngleMessage; exactly {`targets`} (a list, or text holding one) gives
//     TargetsUpdateMessage; a set holding `accuracyCalibrated` gives no message;
//     anything else fails with "未知 Attributes 类型: " + frame.
//  2. `Telemetry` (null counts as {}): `ImageData`, then `Displacements`, then
//     `DeviceEnvStatus`, then `ResourceStatus`; else "未知 TelemetryMessage 类型: " + frame.
//  3. `Event`: EventMessage::parse, or "未知 Event 类型: " + frame when it gives none.
//  4. UnknownMessage.
// A targets list longer than inputlimits::kDeviceTargets, or a displacement list
// longer than inputlimits::kDisplacementItems, fails the frame with the count.
// Returns nullptr for "no message"; throws PushFrameError. A frame passed by value is
// taken apart into its message rather than copied.
WebSocketMessagePtr parsePushFrame(Json&& frame);
WebSocketMessagePtr parsePushFrame(const Json& frame);

// A text frame as it arrives: decoded as JSON, which must be an object and hold at most
// inputlimits::kDeviceJsonValues values, then parsePushFrame. Throws PushFrameError.
WebSocketMessagePtr decodePushFrame(const QByteArray& utf8Text);
WebSocketMessagePtr decodePushFrame(const QString& text);
