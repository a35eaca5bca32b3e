// Arbitrary bytes through the strict platform record readers: they may refuse the
// input, never crash.
#include "platform/alarm.h"
#include "platform/asset.h"
#include "platform/auth_user.h"
#include "platform/device.h"
#include "platform/entity_query.h"
#include "platform/entity_relation.h"
#include "platform/jwt.h"
#include "platform/nop_reply.h"
#include "platform/nop_service.h"
#include "platform/ota_package_info.h"
#include "platform/project_info.h"
#include "platform/push_notification.h"
#include "platform/sys_dict_option.h"
#include "platform/telemetry_values.h"
#include "platform/telemetry_ws_messages.h"
#include "platform/thingsboard_error.h"
#include "platform/ums_message_service.h"
#include "platform/user.h"
#include "platform/workorder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>

using namespace brenmor_client;

namespace {

// Swallows just the three exception types by which a reader may refuse input. Anything else, such
// as a type error from nlohmann::json or std::bad_alloc, escapes to libFuzzer and ends the run as
// a crash. A catch-all here would therefore hide what this target looks for.
void attempt(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JsonReadError&) {
    } catch (const ThingsboardError&) {
    } catch (const JwtError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The explicit size keeps embedded zero bytes, so the readers see the whole input and not a C
    // string cut at the first NUL.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    attempt([&] { AuthUser::fromToken(QString::fromUtf8(bytes)); });
    attempt([&] { isJwtValidAt(QString::fromUtf8(bytes), 0); });
    // The telemetry socket's frames and the dictionary options come as text.
    attempt([&] {
        isAuthAckMessage(QString::fromUtf8(bytes));
        // The generic lambda makes toString() run on whichever message type the parser returned.
        // It shares one attempt with the check above it, so a refusal there skips this parse.
        std::visit([](const auto& update) { update.toString(); }, parseWebsocketDataMessage(QString::fromUtf8(bytes)));
    });
    // Runs outside attempt(): malformed text has to give an empty list, so even a JsonReadError
    // from here ends the run.
    SysDictOption::parseOptions(QString::fromUtf8(bytes));
    // As every reader of the platform gets it: through the depth-limited parser.
    const Json json = parseJsonOrDiscarded(bytes);
    // A discarded value is the parser's failure result, and the record readers below need a parsed
    // document. Returning 0 is the normal result for libFuzzer, not a failure.
    if (json.is_discarded()) {
        return 0;
    }
    // Packs the error into an exception_ptr because the converter takes a captured exception and
    // not a ThingsboardError.
    attempt([&] { toThingsboardError(std::make_exception_ptr(ThingsboardError::fromJson(json))); });
    attempt([&] { unwrapNopReply(json); });
    attempt([&] { EntityId::fromJson(json); });
    // Writing the record back only happens when the reader accepted it, so toJson() is tried on
    // records with odd but accepted fields.
    attempt([&] { Asset::fromJson(json).toJson(); });
    attempt([&] { Device::fromJson(json).toJson(); });
    attempt([&] { EntityRelation::fromJson(json).toJson(); });
    attempt([&] { AlarmInfo::fromJson(json).toJson(); });
    attempt([&] { OtaPackageInfo::fromJson(json).toJson(); });
    attempt([&] { User::fromJson(json).toJson(); });
    attempt([&] { AuthUser::fromClaims(json).toString(); });
    attempt([&] { LoginResponse::fromJson(json); });
    attempt([&] { RestJsonConverter::toAttributes(json); });
    attempt([&] { RestJsonConverter::toTimeseries(json); });
    attempt([&] { TsValue::fromJson(json); });
    attempt([&] { TsValue::fromJsonList(json); });
    attempt([&] { parseEntityDataPageData(json).toString(); });
    attempt([&] { parseAlarmDataPageData(json).toString(); });
    attempt([&] { parseOtaPackageInfoPageData(json).toJson(); });
    attempt([&] { PushNotification::fromJson(json).toString(); });
    attempt([&] { FloorPlan::fromJson(json).toJson(); });
    attempt([&] { AlarmContact::fromJson(json).toJson(); });
    // The operation-call readers are lenient: they refuse nothing but a time out of range.
    UmsInboxPage::fromJson(json);
    // Several calls in this block run without attempt(), so for an object they must not throw at
    // all. The two work order readers are wrapped because a time out of range makes them throw
    // JsonReadError.
    if (json.is_object()) {
        NopDepartment::fromJson(json).pickerText();
        NopDepartment::fromOwnerOrg(json);
        NopPageData<Json>::fromJson(json, [](const Json& item) { return item; });
        attempt([&] { WorkorderView::fromJson(json); });
        attempt([&] { WorkorderEvent::fromJson(json).hasAttachment(); });
        WorkorderUserInfo::fromJson(json).label();
    }
    // Every member of an object is also tried as a record by itself.
    if (json.is_object() || json.is_array()) {
        // Iterating over a JSON object yields its values without the keys. The items may be
        // numbers, strings or null, so the readers also meet values that are no objects.
        for (const Json& item : json) {
            attempt([&] { EntityData::fromJson(item).toString(); });
            attempt([&] { AlarmData::fromJson(item).toString(); });
            attempt([&] { Device::fromJson(item).toString(); });
        }
    }
    return 0;
}
