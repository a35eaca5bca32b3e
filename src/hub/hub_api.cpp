// The four entry points of the engine library. Nothing thrown crosses them.
#include "engine/hub_abi.h"
#include "hub/hub_host.h"

#include <exception>
#include <string>

#if defined(_WIN32)
#define HUB_EXPORT extern "C" __declspec(dllexport)
#else
#define HUB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// A null pointer gives an empty view whatever the length says, so decoding starts from zero bytes
// rather than from a null range.
ByteView view(const uint8_t* data, size_t length)
{
    return data ? ByteView(data, length) : ByteView();
}

// Runs f and turns an exception into a line of text for the host, because unwinding into a C
// caller is undefined. If start throws an exception whose text is "x", the host reads "start
// failed: x".
template <typename F> void guarded(const char* what, F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        hub::Host::instance().textOutput(std::string(what) + " failed: " + e.what());
    } catch (...) {
        hub::Host::instance().textOutput(std::string(what) + " failed");
    }
}

} // namespace

HUB_EXPORT void hub_prepare(HubPostFunction post, int64_t port)
{
    guarded("prepare", [&] { hub::Host::instance().prepare(post, port); });
}

HUB_EXPORT void hub_start(void)
{
    guarded("start", [] { hub::Host::instance().start(); });
}

// The second buffer is part of the signature but ignored. The message is decoded before this
// returns, so the job never refers to the caller's bytes.
HUB_EXPORT void hub_export_command(const uint8_t* message, size_t messageLength, const uint8_t*, size_t)
{
    guarded("export command", [&] { hub::Host::instance().exportCommand(view(message, messageLength)); });
}

HUB_EXPORT void hub_sync_command(const uint8_t* message, size_t messageLength, const uint8_t*, size_t)
{
    guarded("sync command", [&] { hub::Host::instance().syncCommand(view(message, messageLength)); });
}
