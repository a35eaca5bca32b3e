/*
 * Turns the exception of a failed platform call into text for the user. Each entry point converts
 * the exception with toThingsboardError, and refusalOf then maps three error codes to catalogue
 * texts. The two refusal functions leave other failures without a text, while the two error text
 * functions fall back to the error's own wording.
 */
#include "app/l10n/platform_error_text.h"

#include "app/l10n/app_l10n.h"
#include "platform/thingsboard_error.h"

using brenmor_client::ThingsboardError;
using brenmor_client::ThingsBoardErrorCode;

namespace {

std::optional<QString> refusalOf(const ThingsboardError& error)
{
    const AppL10n& t = AppL10n::current();
    // An error without a code counts as general, which takes the default branch and so gives no
    // refusal text.
    switch (error.errorCode.value_or(ThingsBoardErrorCode::general)) {
    case ThingsBoardErrorCode::permissionDenied:
        return t.platformPermissionDenied();
    case ThingsBoardErrorCode::subscriptionViolation:
        return t.platformSubscriptionViolation();
    case ThingsBoardErrorCode::entitiesLimitExceeded:
        return t.platformEntitiesLimitExceeded();
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> platformRefusalText(std::exception_ptr failure)
{
    return refusalOf(brenmor_client::toThingsboardError(std::move(failure)));
}

std::optional<QString> platformDeviceCallRefusalText(std::exception_ptr failure)
{
    const ThingsboardError error = brenmor_client::toThingsboardError(std::move(failure));
    // Tested before the error code, so a 504 reads as an unanswered device whatever code came with
    // it.
    if (error.status == 504) {
        return AppL10n::current().platformDeviceNoAnswer();
    }
    return refusalOf(error);
}

QString platformErrorText(std::exception_ptr failure)
{
    if (!failure) {
        return {};
    }
    const ThingsboardError error = brenmor_client::toThingsboardError(std::move(failure));
    return refusalOf(error).value_or(error.displayText());
}

QString platformErrorTextForm(std::exception_ptr failure)
{
    // std::rethrow_exception must not be given a null pointer, so the empty case ends here.
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ThingsboardError& e) {
        return e.toString();
    } catch (...) {
    }
    // The handler above has only told the types apart; failure still holds the exception, so it
    // can be converted here.
    return platformErrorText(failure);
}
