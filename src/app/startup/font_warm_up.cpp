#include "app/startup/font_warm_up.h"

#ifdef WY_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {
std::thread g_warmUp;
}

void startFontWarmUp()
{
    if (g_warmUp.joinable()) {
        return;
    }
    try {
        // Loads fontconfig's current configuration, which the toolkit's font database
        // then finds ready.
        g_warmUp = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads it when it needs it.
    }
}

void awaitFontWarmUp()
{
    if (g_warmUp.joinable()) {
        g_warmUp.join();
    }
}

#else

void startFontWarmUp() {}
void awaitFontWarmUp() {}

#endif
