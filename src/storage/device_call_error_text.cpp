/*
 * Rethrows a captured exception and lets the catch clauses, tried in order, choose its text, from
 * the HTTP failure down to the catch-all, which passes the current exception to exceptionText.
 */
#include "storage/device_call_error_text.h"

#include "core/error_text.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

QString deviceCallErrorText(std::exception_ptr failure)
{
    try {
        // `failure` must hold an exception: rethrowing a null pointer is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const DeviceTransportError& e) {
        if (e.response() && e.response()->hasBody()) {
            const Json& body = e.response()->body();
            if (body.is_object()) {
                auto msg = body.find("msg");
                if (msg != body.end() && !msg->is_null()) {
                    // A text is taken bare, without JSON quotes; a msg of 5 or {"a":1} is
                    // serialised.
                    return msg->is_string() ? maskSecretsInText(toQString(msg->get<std::string>()))
                                            : maskSecretsInText(toQString(dumpJson(*msg)));
                }
            }
            return e.response()->toString();
        }
        return maskSecretsInText(e.message());
    } catch (const brenmor_client::ThingsboardError& e) {
        return maskSecretsInText(e.displayText());
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}
