// Arbitrary bytes through the three message decoders: a decoded message must encode
// back to exactly the bytes it came from.
#include "engine/engine_messages.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <typename T> void roundTrip(ByteView bytes)
{
    try {
        const T message = T::bincodeDeserialize(bytes);
        const Bytes again = message.bincodeSerialize();
        if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) {
            std::abort();
        }
    } catch (const BincodeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteView bytes(data, size);
    roundTrip<ExportProgress>(bytes);
    roundTrip<SyncProgress>(bytes);
    roundTrip<DisplacementRecord>(bytes);
    return 0;
}
