#include "device/push_frame_decoder.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "model/target.h"

#include <nlohmann/json.hpp>

namespace {

QString frameText(const Json& frame)
{
    return QString::fromStdString(dumpJson(maskSecrets(frame)));
}

[[noreturn]] void fail(const QString& text)
{
    throw PushFrameError(text);
}

// Fails with `prefix` followed by the frame; the frame's text is made only for a
// failure, not for every frame that decodes.
[[noreturn]] void failWithFrame(const QString& prefix, const Json& frame)
{
    fail(prefix + frameText(frame));
}

// The object under a frame key: null counts as {}; any other non-object fails with
// `prefix` followed by the frame.
const Json& objectOrEmpty(const Json& value, const QString& prefix, const Json& frame)
{
    static const Json empty = Json::object();
    if (value.is_null()) {
        return empty;
    }
    if (!value.is_object()) {
        failWithFrame(prefix, frame);
    }
    return value;
}

WebSocketMessagePtr parseAttributes(const Json& frame)
{
    const QString unknown = QStringLiteral("未知 Attributes 类型: ");
    const Json& attributes = objectOrEmpty(frame.at("Attributes"), unknown, frame);
    const std::size_t size = attributes.size();

    if (size == 1 && attributes.contains("wyDeviceStatus")) {
        const Json& status = attributes.at("wyDeviceStatus");
        if (!status.is_string()) {
            failWithFrame(QStringLiteral("wyDeviceStatus 数据格式错误: "), frame);
        }
        return std::make_shared<DeviceStatusMessage>(QString::fromStdString(status.get<std::string>()));
    }
    if ((size == 1 || size == 2 || size == 4)
        && (attributes.contains("motor1Angle") || attributes.contains("motor2Angle"))) {
        return std::make_shared<MotorAngleMessage>(JsonValue(attributes));
    }
    if (size == 1 && attributes.contains("targets")) {
        Json targets = attributes.at("targets");
        if (targets.is_string()) {
            targets = parseJsonOrDiscarded(targets.get<std::string>());
        }
        if (!targets.is_array()) {
            fail(QStringLiteral("targets 数据格式错误: ") + jsonread::textForm(attributes.at("targets")));
        }
        debugLog(QStringLiteral("_parseMessage-TargetsUpdateMessage"));
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].is_object()) {
                try {
                    Target::fromJson(targets[i], "targets[" + std::to_string(i) + "]");
                } catch (const JsonReadError& e) {
                    fail(QString::fromUtf8(e.what()));
                }
            }
        }
        return std::make_shared<TargetsUpdateMessage>();
    }
    if (attributes.contains("accuracyCalibrated")) {
        traceLog(QStringLiteral("忽略已知但无用的 Attributes 消息: ") + frameText(frame));
        return nullptr;
    }
    failWithFrame(unknown, frame);
}

WebSocketMessagePtr parseTelemetry(const Json& frame)
{
    const QString unknown = QStringLiteral("未知 TelemetryMessage 类型: ");
    const Json& telemetry = objectOrEmpty(frame.at("Telemetry"), unknown, frame);
    try {
        if (telemetry.contains("ImageData")) {
            const Json& image
                = objectOrEmpty(telemetry.at("ImageData"), QStringLiteral("ImageData 数据格式错误: "), frame);
            const JsonObjectReader r(image, "Telemetry.ImageData");
            const QString picture = r.string("base64").value_or(QString());
            const std::int64_t cameraId = r.integer("cameraId", RealToInt::Reject).value_or(0);
            r.integer("height", RealToInt::Reject);
            r.integer("width", RealToInt::Reject);
            r.integer("ts", RealToInt::Reject);
            return std::make_shared<ImageDataMessage>(picture, cameraId);
        }
        if (telemetry.contains("Displacements")) {
            return std::make_shared<DisplacementMessage>(JsonValue(telemetry));
        }
        if (telemetry.contains("DeviceEnvStatus")) {
            return std::make_shared<EnvironmentalMessage>(JsonValue(telemetry));
        }
        if (telemetry.contains("ResourceStatus")) {
            const JsonObjectReader r(telemetry.at("ResourceStatus"), "Telemetry.ResourceStatus");
            r.requireReal("cpuUsage");
            r.requireReal("diskUsage");
            r.requireReal("memoryUsage");
            r.requireInteger("threadCount", RealToInt::Truncate);
            return std::make_shared<ResourceStatusMessage>();
        }
    } catch (const JsonReadError& e) {
        fail(QString::fromUtf8(e.what()));
    }
    failWithFrame(unknown, frame);
}

WebSocketMessagePtr parseEvent(const Json& frame)
{
    const QString unknown = QStringLiteral("未知 Event 类型: ");
    const Json& event = objectOrEmpty(frame.at("Event"), unknown, frame);
    WebSocketMessagePtr message = EventMessage::parse(event);
    if (!message) {
        failWithFrame(unknown, frame);
    }
    return message;
}

} // namespace

PushFrameError::PushFrameError(const QString& text)
    : std::runtime_error(maskSecretsInText(text).toStdString())
{
}

WebSocketMessagePtr parsePushFrame(const Json& frame)
{
    if (!frame.is_object()) {
        failWithFrame(QStringLiteral("推送消息不是 JSON 对象: "), frame);
    }
    if (frame.contains("Attributes")) {
        return parseAttributes(frame);
    }
    if (frame.contains("Telemetry")) {
        return parseTelemetry(frame);
    }
    if (frame.contains("Event")) {
        return parseEvent(frame);
    }
    return std::make_shared<UnknownMessage>();
}

WebSocketMessagePtr decodePushFrame(const QByteArray& utf8Text)
{
    Json frame = parseJsonOrDiscarded(utf8Text);
    if (frame.is_discarded()) {
        QString preview = QString::fromUtf8(utf8Text.left(200));
        if (utf8Text.size() > 200) {
            preview += QStringLiteral("...");
        }
        const char* end = utf8Text.constData() + utf8Text.size();
        if (jsonNestsDeeperThan(utf8Text.constData(), end, inputlimits::kMaxJsonDepth)) {
            preview = QString::fromStdString(jsonTooDeepText()) + QStringLiteral(": ") + preview;
        }
        fail(QStringLiteral("推送消息不是 JSON: ") + preview);
    }
    return parsePushFrame(frame);
}

WebSocketMessagePtr decodePushFrame(const QString& text)
{
    return decodePushFrame(text.toUtf8());
}

// ---- events --------------------------------------------------------------------------

namespace {

std::int64_t eventTs(const JsonObjectReader& r)
{
    return r.requireInteger("ts", RealToInt::Reject);
}

QStringList successfulTargets(const Json& data)
{
    QStringList ids;
    auto list = data.find("successfulTargets");
    if (list == data.end() || !list->is_array()) {
        return ids;
    }
    for (const Json& item : *list) {
        if (!item.is_object()) {
            continue;
        }
        auto id = item.find("target_id");
        if (id != item.end() && id->is_string()) {
            ids << QString::fromStdString(id->get<std::string>());
        }
    }
    return ids;
}

} // namespace

QualityDetectionTarget QualityDetectionTarget::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    r.requireInteger("circles", RealToInt::Reject);
    r.requireString("id");
    r.requireReal("score");
    return {};
}

WebSocketMessagePtr EventMessage::parse(const Json& event)
{
    try {
        const JsonObjectReader r(event, "Event");
        const QString type = r.string("eventType").value_or(QString());
        if (type.isEmpty()) {
            return nullptr;
        }
        auto dataIt = event.find("data");
        const Json data = (dataIt != event.end() && dataIt->is_object()) ? *dataIt : Json::object();
        const JsonObjectReader d(data, "Event.data");

        if (type == QLatin1String("FactoryCalibration")) {
            const std::optional<QString> msg = r.string("msg");
            const std::int64_t ts = eventTs(r);
            d.real("accuracy");
            const std::int64_t camera = d.requireInteger("camera", RealToInt::Truncate);
            const Json* status = d.find("status");
            const bool success = status && status->is_boolean() && status->get<bool>();
            (void)msg;
            return std::make_shared<FactoryCalibrationMessage>(camera, success, ts);
        }
        if (type == QLatin1String("CalibrationRequired")) {
            const std::optional<QString> msg = r.string("msg");
            const std::int64_t ts = eventTs(r);
            const bool camera0 = d.boolean("camera0").value_or(false);
            const bool camera1 = d.boolean("camera1").value_or(false);
            return std::make_shared<CalibrationRequiredMessage>(camera0, camera1, msg, ts);
        }
        if (type == QLatin1String("RefPointCalcError")) {
            const std::optional<QString> msg = r.string("msg");
            const std::int64_t ts = eventTs(r);
            return std::make_shared<RefPointCalcErrorMessage>(msg, ts);
        }
        if (type == QLatin1String("TargetCalcRefPointResult")) {
            r.string("msg");
            eventTs(r);
            return std::make_shared<TargetCalcRefPointResultMessage>(successfulTargets(data));
        }
        if (type == QLatin1String("QualityDetectionStatus")) {
            r.string("msg");
            eventTs(r);
            d.requireInteger("elapsed", RealToInt::Reject);
            d.requireInteger("frames", RealToInt::Reject);
            const Json& targets = d.requireArray("targets");
            for (std::size_t i = 0; i < targets.size(); ++i) {
                QualityDetectionTarget::fromJson(targets[i], "Event.data.targets[" + std::to_string(i) + "]");
            }
            return std::make_shared<QualityDetectionStatusMessage>();
        }
        return nullptr;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("EventMessage.parse-failed: ") + maskSecretsInText(QString::fromUtf8(e.what())));
        return nullptr;
    }
}
