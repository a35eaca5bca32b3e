/*
 * Masks secrets before anything is written, then sends the line as UTF-8 with a newline and
 * flushes it.
 */
#include "platform/console.h"

#include "core/secret_mask.h"

#include <cstdio>

namespace brenmor_client {

void consoleLine(const QString& text)
{
    const QByteArray line = maskSecretsInText(text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace brenmor_client
