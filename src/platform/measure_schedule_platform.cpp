/*
 * Fetches one shared attribute of a device and turns it into a measurement schedule. The value
 * passes through three gates, being present, being text and parsing to a JSON object, and failing
 * one of them gives an empty result.
 */
#include "platform/measure_schedule_platform.h"

#include "core/input_limits.h"
#include "platform/attribute_service.h"
#include "platform/thingsboard_client.h"
#include "platform/value_helpers.h"

namespace brenmor_client {

QCoro::Task<std::optional<MeasureSchedule>> MeasureSchedulePlatform::queryByPlatform(
    ThingsboardClient& client, DeviceId deviceId)
{
    const QStringList keys {kAttributeKey};
    const QString scope = QStringLiteral("SHARED_SCOPE");
    const std::vector<AttributeKvEntry> entries
        = co_await client.getAttributeService().getAttributesByScope(deviceId, scope, keys);
    const AttributeKvEntry* entry = firstEntry(entries, kAttributeKey);
    if (!entry) {
        co_return std::nullopt;
    }
    // Objects come back as their JSON text; a plain text may hold one too.
    const QString* text = std::get_if<QString>(&entry->getValue());
    if (!text) {
        co_return std::nullopt;
    }
    Json value;
    try {
        // Only the parse is guarded: errors of the attribute request above or of fromJson below
        // are not caught here and reach the caller.
        value = parseJsonWithin(*text, inputlimits::kPlatformReplyValues);
    } catch (const JsonReadError&) {
        co_return std::nullopt;
    }
    if (!value.is_object()) {
        co_return std::nullopt;
    }
    co_return MeasureSchedule::fromJson(value);
}

} // namespace brenmor_client
