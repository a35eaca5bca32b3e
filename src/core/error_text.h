#pragma once

#include <QString>

#include <exception>

// The one text of a failure for log lines, console lines, toasts and error pages: the
// exception's own message with every secret in it masked ("password=x" reads
// "password=***", see core/secret_mask.h); "unknown error" for a failure that is no
// std::exception; the empty text for no failure.
QString exceptionText(std::exception_ptr error);
QString exceptionText(const std::exception& error);
