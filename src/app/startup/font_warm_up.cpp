#include "app/startup/font_warm_up.h"

#ifdef WY_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <future>
#include <system_error>

namespace {
// Set once, before the application object exists. A warm-up nobody waited for (a start
// that failed early) is waited for when the process ends.
std::future<void> g_warmUp;
} // namespace

void startFontWarmUp()
{
    if (g_warmUp.valid()) {
        return;
    }
    try {
        // Loads fontconfig's current configuration, which the toolkit's font database
        // then finds ready.
        g_warmUp = std::async(std::launch::async, [] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads it when it needs it.
    }
}

void awaitFontWarmUp()
{
    if (g_warmUp.valid()) {
        g_warmUp.get();
    }
}

#else

void startFontWarmUp()
{
}
void awaitFontWarmUp()
{
}

#endif
