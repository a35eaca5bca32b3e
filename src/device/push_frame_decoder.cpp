/*
 * Decodes push frames from JSON text or parsed JSON into typed messages. The text overloads parse
 * under a limit on the number of values, then parsePushFrame chooses a decoder by the first
 * top-level key it finds, and that decoder checks the content before it builds a message. A
 * malformed frame raises PushFrameError, whose text is masked; a null message stands for a frame
 * that is known but ignored. EventMessage::parse reports differently: it returns null for whatever
 * it cannot read, and the caller decides what that means.
 */
#include "device/push_frame_decoder.h"

#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/log.h"
#include "core/secret_mask.h"
#include "model/target.h"

#include <nlohmann/json.hpp>

namespace {

// The longest text of a frame that an error or a log line shows.
constexpr qsizetype kFrameTextChars = 1000;

// The frame's text (secrets masked) for an error or a log line; the start of it, with
// "..." after, for a longer frame.
QString frameText(const Json& frame)
{
    // Masking comes before the cut, so that a secret lying across the limit is not left as an
    // unmasked fragment.
    std::string text = dumpJson(maskSecrets(frame));
    if (text.size() <= static_cast<std::size_t>(kFrameTextChars)) {
        return QString::fromStdString(text);
    }
    text.resize(static_cast<std::size_t>(kFrameTextChars));
    // Cut at a character boundary: a UTF-8 continuation byte never starts one.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
    }
    // The last multi-byte character goes even if it was whole. With the bytes E4 B8 at the end,
    // the loop drops B8 and this drops E4; an ASCII ending loses nothing.
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80) != 0) {
        text.pop_back(); // the lead byte of the character cut
    }
    return QString::fromStdString(text) + QStringLiteral("...");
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
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::object();
    if (value.is_null()) {
        return empty;
    }
    if (!value.is_object()) {
        failWithFrame(prefix, frame);
    }
    return value;
}

// The list of a targets push: the list itself, or the list its text holds (parsed into
// `parsed`). Fails when there is none, or when it holds more than a device does.
const Json& targetList(const Json& listed, Json& parsed)
{
    const QString bad = QStringLiteral("targets 数据格式错误: ");
    // The result refers either to `listed` or to the caller's `parsed`, so both have to stay alive
    // and unchanged while the list is in use.
    const Json* targets = &listed;
    if (listed.is_string()) {
        const std::string& text = listed.get_ref<const std::string&>();
        JsonParseError error;
        // Only an excess of values is reported with the parser's reason; after other parse errors
        // the array test below decides.
        if (!parseJsonInto(text.data(), text.data() + text.size(), parsed, error, inputlimits::kDeviceJsonValues)
            && error.kind == JsonParseError::Kind::tooManyValues) {
            fail(bad + QString::fromStdString(error.reason));
        }
        targets = &parsed;
    }
    if (!targets->is_array()) {
        // Shows the value as it was received, not what was parsed from it. The limit counts UTF-16
        // units here, while frameText counts bytes.
        QString text = jsonread::textForm(listed);
        if (text.size() > kFrameTextChars) {
            text = text.left(kFrameTextChars) + QStringLiteral("...");
        }
        fail(bad + text);
    }
    // Checked before the caller walks the list, so an oversized list is refused without reading
    // its entries.
    if (targets->size() > static_cast<std::size_t>(inputlimits::kDeviceTargets)) {
        fail(bad
            + QStringLiteral("%1 targets, more than the %2 a device holds")
                  .arg(targets->size())
                  .arg(inputlimits::kDeviceTargets));
    }
    return *targets;
}

WebSocketMessagePtr parseAttributes(const Json& frame)
{
    const QString unknown = QStringLiteral("未知 Attributes 类型: ");
    const Json& attributes = objectOrEmpty(frame.at("Attributes"), unknown, frame);
    const std::size_t size = attributes.size();

    // The status must be the only key: with a second key beside it the frame goes on to the tests
    // below, and fails as unknown if none of them fits.
    if (size == 1 && attributes.contains("wyDeviceStatus")) {
        const Json& status = attributes.at("wyDeviceStatus");
        if (!status.is_string()) {
            failWithFrame(QStringLiteral("wyDeviceStatus 数据格式错误: "), frame);
        }
        return std::make_shared<DeviceStatusMessage>(QString::fromStdString(status.get<std::string>()));
    }
    // Either motor key is enough, but only among 1, 2 or 4 keys in total. Three keys such as
    // motor1Angle, motor2Angle and one more do not pass.
    if ((size == 1 || size == 2 || size == 4)
        && (attributes.contains("motor1Angle") || attributes.contains("motor2Angle"))) {
        return std::make_shared<MotorAngleMessage>(JsonValue(attributes));
    }
    if (size == 1 && attributes.contains("targets")) {
        Json parsed;
        const Json& targets = targetList(attributes.at("targets"), parsed);
        debugLog(QStringLiteral("_parseMessage-TargetsUpdateMessage"));
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].is_object()) {
                try {
                    // Decoded only as a check, and the result is dropped: the message carries no
                    // targets. A bad entry fails the whole frame with a path such as targets[2],
                    // while entries that are not objects are skipped.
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
        // Null means that the frame is valid but has nothing to pass on, so callers of
        // parsePushFrame must allow for it.
        return nullptr;
    }
    failWithFrame(unknown, frame);
}

// The frame's `Telemetry` object, taken out of the frame once the frame has been read.
JsonValue takeTelemetry(Json& frame)
{
    // The move empties the value inside the frame, so references into it, such as `telemetry` in
    // parseTelemetry, must not be read afterwards.
    return JsonValue(std::move(frame["Telemetry"]));
}

WebSocketMessagePtr parseTelemetry(Json& frame)
{
    const QString unknown = QStringLiteral("未知 TelemetryMessage 类型: ");
    const Json& telemetry = objectOrEmpty(frame.at("Telemetry"), unknown, frame);
    // The keys are tried in order and the first one present decides, so a frame with both
    // ImageData and Displacements gives only the picture. Read errors from the field readers
    // become PushFrameError in the handler.
    try {
        if (telemetry.contains("ImageData")) {
            const Json& image
                = objectOrEmpty(telemetry.at("ImageData"), QStringLiteral("ImageData 数据格式错误: "), frame);
            const JsonObjectReader r(image, "Telemetry.ImageData");
            const QString picture = r.string("base64").value_or(QString());
            const std::int64_t cameraId = r.integer("cameraId", RealToInt::Reject).value_or(0);
            // These three reads are for checking only; their results are not part of the message.
            // A missing base64 or cameraId above falls back to empty text or 0.
            r.integer("height", RealToInt::Reject);
            r.integer("width", RealToInt::Reject);
            r.integer("ts", RealToInt::Reject);
            return std::make_shared<ImageDataMessage>(picture, cameraId);
        }
        if (telemetry.contains("Displacements")) {
            const Json& items = telemetry.at("Displacements");
            // The size has to be tested while the items are still in the frame, before
            // takeTelemetry moves them out. A value that is not an array is not refused here and
            // goes on to DisplacementMessage.
            if (items.is_array() && items.size() > static_cast<std::size_t>(inputlimits::kDisplacementItems)) {
                fail(QStringLiteral("接收到的实时位移测量数据格式错误 : %1 items refused, more than %2 in one frame")
                         .arg(items.size())
                         .arg(inputlimits::kDisplacementItems));
            }
            return std::make_shared<DisplacementMessage>(takeTelemetry(frame));
        }
        if (telemetry.contains("DeviceEnvStatus")) {
            return std::make_shared<EnvironmentalMessage>(takeTelemetry(frame));
        }
        if (telemetry.contains("ResourceStatus")) {
            // The four fields are required but not kept: the message only says that a well-formed
            // resource status came.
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
    // Null covers both an unknown type and an event that could not be read; for the latter the
    // detail is in the debug log, not in this error.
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

WebSocketMessagePtr parsePushFrame(Json&& frame)
{
    if (!frame.is_object()) {
        failWithFrame(QStringLiteral("推送消息不是 JSON 对象: "), frame);
    }
    // The order decides when several keys are present: a frame with Attributes and Telemetry is
    // decoded as Attributes alone.
    if (frame.contains("Attributes")) {
        return parseAttributes(frame);
    }
    if (frame.contains("Telemetry")) {
        return parseTelemetry(frame);
    }
    if (frame.contains("Event")) {
        return parseEvent(frame);
    }
    // An object with none of the three keys is not an error, unlike unknown content under one of
    // them.
    return std::make_shared<UnknownMessage>();
}

WebSocketMessagePtr parsePushFrame(const Json& frame)
{
    // Works on a copy because decoding may move Telemetry out of the frame. The parentheses
    // matter: with braces the JSON library can build a one-element array around the value instead.
    return parsePushFrame(Json(frame));
}

WebSocketMessagePtr decodePushFrame(const QByteArray& utf8Text)
{
    const char* begin = utf8Text.constData();
    Json frame;
    JsonParseError error;
    if (!parseJsonInto(begin, begin + utf8Text.size(), frame, error, inputlimits::kDeviceJsonValues)) {
        // Reports the size and the reason but does not quote the text, unlike the other parse
        // failures below.
        if (error.kind == JsonParseError::Kind::tooManyValues) {
            fail(QStringLiteral("推送消息被拒绝: the frame of %1 bytes %2")
                     .arg(utf8Text.size())
                     .arg(QString::fromStdString(error.reason)));
        }
        // The limit is in bytes, before decoding: a text of 250 bytes shows its first 200 and
        // "...", and a character split by the cut shows as a replacement character.
        QString preview = QString::fromUtf8(utf8Text.left(200));
        if (utf8Text.size() > 200) {
            preview += QStringLiteral("...");
        }
        if (error.kind == JsonParseError::Kind::tooDeep) {
            preview = QString::fromStdString(error.reason) + QStringLiteral(": ") + preview;
        }
        fail(QStringLiteral("推送消息不是 JSON: ") + preview);
    }
    return parsePushFrame(std::move(frame));
}

WebSocketMessagePtr decodePushFrame(const QString& text)
{
    return decodePushFrame(text.toUtf8());
}

// ---- events --------------------------------------------------------------------------

namespace {

std::int64_t eventTs(const JsonObjectReader& r)
{
    // Required: without a readable ts the reader throws, and EventMessage::parse turns that into
    // null.
    return r.requireInteger("ts", RealToInt::Reject);
}

QStringList successfulTargets(const Json& data)
{
    QStringList ids;
    auto list = data.find("successfulTargets");
    if (list == data.end() || !list->is_array()) {
        return ids;
    }
    // Entries of another form are skipped without failing the event:
    // [{"target_id":"a"},{"target_id":5},"b"] gives just "a".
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
    // Checks the three fields and returns an empty object; `path` tells the reader where the entry
    // stood, for its error text.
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
        // Missing data, or data that is not an object, is read as {}. Types that need nothing from
        // it still decode, while required fields below make the others fail.
        const Json data = (dataIt != event.end() && dataIt->is_object()) ? *dataIt : Json::object();
        const JsonObjectReader d(data, "Event.data");

        if (type == QLatin1String("FactoryCalibration")) {
            const std::optional<QString> msg = r.string("msg");
            const std::int64_t ts = eventTs(r);
            // Read for its check alone; the value is not passed on.
            d.real("accuracy");
            const std::int64_t camera = d.requireInteger("camera", RealToInt::Truncate);
            const Json* status = d.find("status");
            // Only a JSON true counts as success; a missing status, the text "true" or the number
            // 1 all give false.
            const bool success = status && status->is_boolean() && status->get<bool>();
            (void)msg;
            return std::make_shared<FactoryCalibrationMessage>(camera, success, ts);
        }
        if (type == QLatin1String("CalibrationRequired")) {
            const std::optional<QString> msg = r.string("msg");
            const std::int64_t ts = eventTs(r);
            // A camera that is not mentioned counts as not needing calibration.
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
            // The message does not carry the time, yet an event without a valid one is still
            // refused.
            eventTs(r);
            return std::make_shared<TargetCalcRefPointResultMessage>(successfulTargets(data));
        }
        if (type == QLatin1String("QualityDetectionStatus")) {
            r.string("msg");
            eventTs(r);
            d.requireInteger("elapsed", RealToInt::Reject);
            d.requireInteger("frames", RealToInt::Reject);
            const Json& targets = d.requireArray("targets");
            // One bad entry refuses the whole event, in contrast to successfulTargets, which
            // passes over it.
            for (std::size_t i = 0; i < targets.size(); ++i) {
                QualityDetectionTarget::fromJson(targets[i], "Event.data.targets[" + std::to_string(i) + "]");
            }
            return std::make_shared<QualityDetectionStatusMessage>();
        }
        // An unknown type returns without a log line, so only unreadable events show up in the log
        // below.
        return nullptr;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("EventMessage.parse-failed: ") + maskSecretsInText(QString::fromUtf8(e.what())));
        return nullptr;
    }
}
