#pragma once

#include <QString>

#include <exception>
#include <optional>

// The own text, in the current language, of a platform refusal that the user can act
// on: no permission for the operation, an operation the platform's subscription does not
// allow, the limit on the number of entities reached. None for any other failure.
std::optional<QString> platformRefusalText(std::exception_ptr failure);

// As platformRefusalText, for a call to a device through the platform; besides, a 504
// reply (the platform's answer, without an error body, when the device did not take the
// call in time) reads that the device did not answer.
std::optional<QString> platformDeviceCallRefusalText(std::exception_ptr failure);

// The text of a failed platform call for the user: the refusal's own text, else the
// platform's message (a failed exchange without one: "Unable to connect", the time-out),
// else the failure's own text. Secret values never appear in it; no failure gives the
// empty text. A CallCancelled is raised again: the caller has closed and there is
// nothing to show.
QString platformErrorText(std::exception_ptr failure);

// The platform error's whole text form ("ThingsboardError: message: [...], errorCode:
// ..., status: ..."), for the pages that show it after their failure prefix; any other
// failure reads as platformErrorText.
QString platformErrorTextForm(std::exception_ptr failure);
