#pragma once

#include "core/json.h"
#include "model/json_value.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

// The push messages: the one vocabulary of data a device pushes, whichever channel
// (the device's own WebSocket or the platform's subscription) brought it. Consumers
// test the concrete type (`messageAs<T>(message)`). Messages never change once made
// and are shared between listeners.
struct WebSocketMessage {
    virtual ~WebSocketMessage() = default;
    // The type's name, for log lines ("DeviceStatusMessage").
    virtual QString typeName() const = 0;
};

using WebSocketMessagePtr = std::shared_ptr<const WebSocketMessage>;
Q_DECLARE_METATYPE(WebSocketMessagePtr)

template <typename T> std::shared_ptr<const T> messageAs(const WebSocketMessagePtr& message)
{
    return std::dynamic_pointer_cast<const T>(message);
}

// `Attributes` holding exactly one key, `wyDeviceStatus`: the run state on the wire
// ("0" initialising, "1" measuring, "2" idle, "3" testing, "4" accuracy calibration).
struct DeviceStatusMessage final : WebSocketMessage {
    explicit DeviceStatusMessage(QString status)
        : status(std::move(status))
    {
    }
    QString typeName() const override { return QStringLiteral("DeviceStatusMessage"); }
    QString status;
};

// `Attributes` holding 1, 2 or 4 keys, among them `motor1Angle` or `motor2Angle`.
struct MotorAngleMessage final : WebSocketMessage {
    explicit MotorAngleMessage(JsonValue attributes)
        : attributes(std::move(attributes))
    {
    }
    QString typeName() const override { return QStringLiteral("MotorAngleMessage"); }
    JsonValue attributes; // the whole `Attributes` object
};

// `Attributes` holding exactly one key, `targets` (read and checked, nothing kept).
struct TargetsUpdateMessage final : WebSocketMessage {
    QString typeName() const override { return QStringLiteral("TargetsUpdateMessage"); }
};

// `Telemetry` with `ImageData`: one camera picture.
struct ImageDataMessage final : WebSocketMessage {
    ImageDataMessage(QString picture, std::int64_t cameraId)
        : picture(std::move(picture))
        , cameraId(cameraId)
    {
    }
    QString typeName() const override { return QStringLiteral("ImageDataMessage"); }
    QString picture; // Base64 of a JPEG; "" when the frame had none
    std::int64_t cameraId = 0; // 0 when the frame had none
};

// `Telemetry` with `Displacements`.
struct DisplacementMessage final : WebSocketMessage {
    explicit DisplacementMessage(JsonValue telemetry)
        : telemetry(std::move(telemetry))
    {
    }
    QString typeName() const override { return QStringLiteral("DisplacementMessage"); }
    JsonValue telemetry; // the whole `Telemetry` object
};

// `Telemetry` with `DeviceEnvStatus`.
struct EnvironmentalMessage final : WebSocketMessage {
    explicit EnvironmentalMessage(JsonValue telemetry)
        : telemetry(std::move(telemetry))
    {
    }
    QString typeName() const override { return QStringLiteral("EnvironmentalMessage"); }
    JsonValue telemetry; // the whole `Telemetry` object
};

// `Telemetry` with `ResourceStatus` (read and checked, nothing kept).
struct ResourceStatusMessage final : WebSocketMessage {
    QString typeName() const override { return QStringLiteral("ResourceStatusMessage"); }
};

// A frame with none of the keys `Attributes`, `Telemetry`, `Event`.
struct UnknownMessage final : WebSocketMessage {
    QString typeName() const override { return QStringLiteral("UnknownMessage"); }
};

// The base of the device events (`Event` frames).
struct EventMessage : WebSocketMessage {
    // The object under `Event` to an event message, or nullptr: for an empty or unknown
    // `eventType`, and for an event whose fields cannot be read (logged at debug level
    // as "EventMessage.parse-failed: " + error). Never throws.
    static WebSocketMessagePtr parse(const Json& event);
};

// Event "FactoryCalibration": the result of a camera's factory calibration.
struct FactoryCalibrationMessage final : EventMessage {
    FactoryCalibrationMessage(std::int64_t camera, bool success, std::int64_t ts)
        : camera(camera)
        , success(success)
        , ts(ts)
    {
    }
    QString typeName() const override { return QStringLiteral("FactoryCalibrationMessage"); }
    std::int64_t camera = 0;
    bool success = false; // `status` was the boolean true
    std::int64_t ts = 0;
};

// Event "CalibrationRequired".
struct CalibrationRequiredMessage final : EventMessage {
    CalibrationRequiredMessage(bool camera0, bool camera1, std::optional<QString> message, std::int64_t ts)
        : camera0(camera0)
        , camera1(camera1)
        , message(std::move(message))
        , ts(ts)
    {
    }
    QString typeName() const override { return QStringLiteral("CalibrationRequiredMessage"); }
    bool camera0 = false;
    bool camera1 = false;
    std::optional<QString> message;
    std::int64_t ts = 0;
};

// Event "RefPointCalcError".
struct RefPointCalcErrorMessage final : EventMessage {
    RefPointCalcErrorMessage(std::optional<QString> message, std::int64_t ts)
        : message(std::move(message))
        , ts(ts)
    {
    }
    QString typeName() const override { return QStringLiteral("RefPointCalcErrorMessage"); }
    std::optional<QString> message;
    std::int64_t ts = 0;
};

// Event "TargetCalcRefPointResult": the targets whose reference point was found.
struct TargetCalcRefPointResultMessage final : EventMessage {
    explicit TargetCalcRefPointResultMessage(QStringList successfulTargets)
        : successfulTargets(std::move(successfulTargets))
    {
    }
    QString typeName() const override { return QStringLiteral("TargetCalcRefPointResultMessage"); }
    QStringList successfulTargets;
};

// Event "QualityDetectionStatus" (read and checked, nothing kept).
struct QualityDetectionStatusMessage final : EventMessage {
    QString typeName() const override { return QStringLiteral("QualityDetectionStatusMessage"); }
};

// One element of a "QualityDetectionStatus" event's `targets`: `circles` integer, `id`
// text, `score` number, all required; nothing is kept.
struct QualityDetectionTarget {
    static QualityDetectionTarget fromJson(const Json& json, const std::string& path = "QualityDetectionTarget");
};
