/*
 * Small independent rules for the settings tab: they check typed input before it is sent and pick
 * values out of device replies. None of them keeps state. Unusable input or a missing part of a
 * reply comes back as an empty result, while throwIfRefused reports a refusal by throwing.
 */
#include "ui/device_settings/logic/settings_rules.h"

#include "core/json_read.h"
#include "device/device_call_error.h"
#include "device/device_http_response.h"

#include <nlohmann/json.hpp>

#include <limits>

bool isWifiModel(const QString& model)
{
    const QString upper = model.toUpper();
    return upper == QLatin1String("M4D") || upper == QLatin1String("M4DV") || upper == QLatin1String("M4D-ECO");
}

std::optional<int> shutdownSeconds(const QString& minutesText)
{
    bool ok = false;
    const qlonglong minutes = minutesText.trimmed().toLongLong(&ok);
    // The upper limit is tested before the multiplication so that the seconds fit in an int:
    // 35791394 minutes give 2147483640 seconds, and one minute more gives none.
    if (!ok || minutes < 1 || minutes > std::numeric_limits<int>::max() / 60) {
        return std::nullopt;
    }
    return static_cast<int>(minutes * 60);
}

QString deviceIdOf(const std::optional<WyDeviceAttribute>& attributes)
{
    return attributes ? attributes->wyID.trimmed() : QString();
}

RenameStep renameStep(const QString& typed, const QString& currentName)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        return {RenameStep::Kind::empty, {}};
    }
    // Just the typed text is trimmed; the current name is compared as it stands. Typing " Lab "
    // over "Lab" is therefore unchanged.
    if (name == currentName) {
        return {RenameStep::Kind::unchanged, name};
    }
    return {RenameStep::Kind::send, name};
}

void throwIfRefused(const DeviceHttpResponse& response)
{
    if (auto refusal = DeviceRefusalError::check(response)) {
        throw *refusal;
    }
}

QList<std::pair<QString, int>> gainChoices()
{
    return {{QStringLiteral("1x"), 1024}, {QStringLiteral("2x"), 2048}, {QStringLiteral("4x"), 4096},
        {QStringLiteral("8x"), 8192}, {QStringLiteral("16x"), 16384}};
}

bool exposureInRange(int milliseconds)
{
    return milliseconds >= 1 && milliseconds <= 40;
}

std::optional<IspItem> ispOfCamera(const Json& replyBody, int cameraId)
{
    if (!replyBody.is_object()) {
        return std::nullopt;
    }
    const Json* list = &replyBody;
    for (const char* key : {"data", "client", "isp"}) {
        // Each level is checked before it is entered, because operator[] on a const JSON object
        // requires the key to exist.
        if (!list->is_object() || !list->contains(key)) {
            return std::nullopt;
        }
        list = &(*list)[key];
    }
    if (!list->is_array()) {
        return std::nullopt;
    }
    for (const Json& entry : *list) {
        // The try block sits inside the loop so that one unreadable entry does not end the search
        // for the camera.
        try {
            const IspItem item = IspItem::fromJson(entry);
            if (item.cameraId == cameraId) {
                return item;
            }
        } catch (const JsonReadError&) {
            // An entry the device wrote otherwise is not this camera's.
        }
    }
    return std::nullopt;
}

Json batteryChanges(const WyDeviceAttribute& attributes, bool batteryCharge, bool batteryLoadCutoff)
{
    // Stays an empty object when neither switch differs.
    Json changes = Json::object();
    if (batteryCharge != attributes.batteryCharge) {
        changes["batteryCharge"] = batteryCharge;
    }
    if (batteryLoadCutoff != attributes.batteryLoadCutoff) {
        changes["batteryLoadCutoff"] = batteryLoadCutoff;
    }
    return changes;
}

DeviceProfile deviceProfileOf(const Json& replyBody)
{
    DeviceProfile profile;
    if (!replyBody.is_object()) {
        return profile;
    }
    const auto data = replyBody.find("data");
    // value() below throws on anything but an object, so other data ends here with all three
    // fields empty.
    if (data == replyBody.end() || !data->is_object()) {
        return profile;
    }
    const auto text = [&data](const char* key) -> std::optional<QString> {
        const std::optional<QString> value = jsonread::lenientString(data->value(key, Json()));
        // An empty text becomes none, so callers need to test only whether a field is present.
        return value && !value->isEmpty() ? value : std::nullopt;
    };
    profile.model = text("model");
    profile.serialNumber = text("serialNumber");
    profile.manufacturer = text("manufacturer");
    return profile;
}
