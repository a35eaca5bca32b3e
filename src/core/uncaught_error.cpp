/*
 * Masks secrets in an error's text, then passes it to the one installed handler, or to stderr when
 * there is none.
 */
#include "core/uncaught_error.h"

#include "core/secret_mask.h"

#include <cstdio>

namespace {

std::function<void(const QString&)>& handlerSlot()
{
    // Created on first use, so it is ready even for calls made during static initialisation.
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

void reportUncaughtError(const QString& text)
{
    const QString masked = maskSecretsInText(text);
    if (const auto& handler = handlerSlot()) {
        handler(masked);
        return;
    }
    std::fprintf(stderr, "Unhandled error: %s\n", masked.toUtf8().constData());
    std::fflush(stderr);
}

std::function<void(const QString&)> setUncaughtErrorHandler(std::function<void(const QString&)> handler)
{
    auto previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}
