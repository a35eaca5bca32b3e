#pragma once

#include <QString>

#include <exception>

// The text by which the stores report a failed device call:
//  - an HTTP failure that came with a reply body: the body's `msg`, or the whole body
//    as text when it has none;
//  - an HTTP failure without a body: the failure's own message;
//  - a failure of the platform route: the platform's error text;
//  - any other failure: exceptionText (core/error_text.h).
// Secret values never appear in it.
QString deviceCallErrorText(std::exception_ptr failure);
