/*
 * Turns a failure into text with its secrets masked, unwrapping an exception_ptr by rethrowing it
 * and passing standard exceptions to the masking overload.
 */
#include "core/error_text.h"

#include "core/secret_mask.h"

QString exceptionText(const std::exception& error)
{
    return maskSecretsInText(QString::fromUtf8(error.what()));
}

QString exceptionText(std::exception_ptr error)
{
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
