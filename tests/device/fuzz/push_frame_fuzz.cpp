// Arbitrary bytes as push frames. The decoder either gives a message (or none) or
// throws PushFrameError; anything else is a fault.
#include "device/push_frame_decoder.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const WebSocketMessagePtr message = decodePushFrame(text);
        if (message && message->typeName().isEmpty()) {
            std::abort();
        }
    } catch (const PushFrameError& e) {
        if (e.text().isEmpty()) {
            std::fprintf(stderr, "an empty error text\n");
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    // An event object on its own: EventMessage::parse never throws.
    const Json frame = parseJsonOrDiscarded(text);
    if (frame.is_object() && frame.contains("Event")) {
        try {
            EventMessage::parse(frame["Event"]);
        } catch (...) {
            std::fprintf(stderr, "EventMessage::parse threw\n");
            std::abort();
        }
    }
    return 0;
}
