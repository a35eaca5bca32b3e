/*
 * Turns a failed device call into text for the user by raising the stored exception again and
 * choosing by its type. A failed exchange is searched for the device's own words before its own
 * message is used; a failure on the platform's route is first checked for a known refusal.
 */
#include "app/l10n/device_error_text.h"

#include "app/l10n/platform_error_text.h"
#include "core/async/call_scope.h"
#include "core/error_text.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"
#include "platform/http_types.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <optional>

namespace {

// The first non-blank text among the members that carry a message; numbers and other
// values are no words.
std::optional<QString> wordsOf(const Json& object)
{
    // The order of the keys is their priority, and a blank or non-text member passes the turn on:
    // an empty "msg" beside "message": "busy" gives "busy".
    for (const char* key : {"msg", "message", "error"}) {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string()) {
            continue;
        }
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

// The platform wraps what a device said through it in "Failed to process rpc command: "...""
QString unwrapped(const QString& text)
{
    // The greedy group runs to the last quote, so quotes inside the device's words survive. Text
    // that does not match as a whole is returned unchanged.
    static const QRegularExpression wrapped(QStringLiteral("\\AFailed to process rpc command:\\s*\"(.+)\"\\z"));
    const QRegularExpressionMatch match = wrapped.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

std::optional<QString> deviceWords(const DeviceTransportError& error)
{
    if (!error.response()) {
        return std::nullopt;
    }
    const Json* body = error.response()->object();
    if (!body) {
        return std::nullopt;
    }
    std::optional<QString> words = wordsOf(*body);
    // The nested object is consulted only when the outer one has no words, as in {"response":
    // {"msg": "busy"}}.
    if (!words) {
        const auto inner = body->find("response");
        if (inner != body->end() && inner->is_object()) {
            words = wordsOf(*inner);
        }
    }
    if (!words) {
        return std::nullopt;
    }
    return maskSecretsInText(unwrapped(*words));
}

// A device call that failed on its way through the platform.
QString platformRouteText(std::exception_ptr failure)
{
    if (std::optional<QString> refused = platformDeviceCallRefusalText(failure)) {
        return *refused;
    }
    return maskSecretsInText(unwrapped(brenmor_client::toThingsboardError(failure).displayText()));
}

} // namespace

QString deviceErrorText(std::exception_ptr failure, const QString& fallback)
{
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CallCancelled&) {
        // This handler must stay ahead of the catch-all, which would turn a cancellation into an
        // error text.
        throw;
    } catch (const DeviceTransportError& e) {
        if (std::optional<QString> words = deviceWords(e)) {
            return *words;
        }
        const QString own = e.message().trimmed();
        if (!own.isEmpty()) {
            return own;
        }
    } catch (const brenmor_client::ThingsboardError&) {
        return platformRouteText(failure);
    } catch (const brenmor_client::HttpFailure&) {
        return platformRouteText(failure);
    } catch (...) {
    }
    // Also reached by a transport error with neither device words nor a message of its own.
    return fallback.isEmpty() ? exceptionText(failure) : fallback;
}
