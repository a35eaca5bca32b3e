#pragma once

#include <QString>

#include <exception>

// The text of a failed device call for the user, whichever route the call took:
//  - a refusal of the platform the call went through, in the current language (no
//    permission, the subscription or the entity limit, the device did not answer in
//    time: see platformDeviceCallRefusalText);
//  - the device's own words in the reply of a failed exchange: the first non-blank text
//    among `msg`, `message` and `error` of the reply object, else of its `response`
//    object (trimmed; the platform's "Failed to process rpc command" wrapper removed);
//  - the exchange's own message (no connection, no reply in time, the status);
//  - the platform's message for a failure of the platform route;
//  - for any other failure `fallback`, when one is given, else its own text
//    (exceptionText).
// Secret values never appear in it; no failure gives the empty text. A CallCancelled is
// raised again: the caller has closed and there is nothing to show.
QString deviceErrorText(std::exception_ptr failure, const QString& fallback = QString());
