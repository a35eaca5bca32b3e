#include "ui/device_home/media_engine.h"

#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <string>

namespace {
std::atomic_bool g_ready {false};
}

void initMediaEngine()
{
    // The media library parses and prints numbers with the C library and refuses to
    // start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    const unsigned long version = mpv_client_api_version();
    if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        throw MediaEngineError("media engine: libmpv client API " + std::to_string(version >> 16) + "."
            + std::to_string(version & 0xFFFF) + " does not match the expected "
            + std::to_string(MPV_CLIENT_API_VERSION >> 16) + ".x");
    }
    g_ready = true;
}

bool mediaEngineReady()
{
    return g_ready;
}
