/*
 * Writes and reads values in a compact binary form: fixed-width little-endian numbers, one-byte
 * booleans, and texts and byte lists preceded by a 64-bit length. The serializer appends to one
 * growing buffer, while the deserializer moves an offset through its input. Both keep a budget for
 * the depth of nested containers. The bytes carry no type marks, so values must be read in the
 * order and with the types they were written.
 */
#include "engine/bincode.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the byte form is little-endian");

namespace {

constexpr std::uint64_t kMaxLength = (std::uint64_t {1} << 63) - 1;
constexpr std::uint64_t kMaxTextBytes = std::uint64_t {1} << 32;

} // namespace

BincodeSerializer::BincodeSerializer(std::uint64_t maxContainerDepth)
    : m_depthBudget(maxContainerDepth)
{
}

void BincodeSerializer::put(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

// Takes 64 bits so that a value that is too large can be noticed: 4294967295 is written as four
// 0xFF bytes, while 4294967296 throws instead of wrapping to 0.
void BincodeSerializer::serializeUint32(std::uint64_t value)
{
    if (value > 0xFFFFFFFFu) {
        throw BincodeError("The integer literal " + std::to_string(value) + " can't be represented in 32 bits.");
    }
    const auto v = static_cast<std::uint32_t>(value);
    put(&v, sizeof v);
}

void BincodeSerializer::serializeInt64(std::int64_t value)
{
    put(&value, sizeof value);
}

void BincodeSerializer::serializeUint64(Uint64 value)
{
    put(&value.value, sizeof value.value);
}

void BincodeSerializer::serializeFloat64(double value)
{
    put(&value, sizeof value);
}

void BincodeSerializer::serializeBool(bool value)
{
    const std::uint8_t b = value ? 1 : 0;
    put(&b, 1);
}

// The length counts bytes, not characters: a text of the two bytes C3 A9 is one character, but is
// written with the length 2.
void BincodeSerializer::serializeString(std::string_view text)
{
    serializeLength(text.size());
    put(text.data(), text.size());
}

void BincodeSerializer::serializeUint8List(std::span<const std::uint8_t> bytes)
{
    serializeLength(bytes.size());
    put(bytes.data(), bytes.size());
}

void BincodeSerializer::serializeLength(std::uint64_t length)
{
    serializeUint64(Uint64 {length});
}

// Call this on entering a container and decreaseContainerDepth on leaving it. With a budget of 2,
// a third nested container throws, which bounds the nesting.
void BincodeSerializer::increaseContainerDepth()
{
    if (m_depthBudget == 0) {
        throw BincodeError("exceeded maximum container depth");
    }
    --m_depthBudget;
}

void BincodeSerializer::decreaseContainerDepth()
{
    ++m_depthBudget;
}

BincodeDeserializer::BincodeDeserializer(std::span<const std::uint8_t> input, std::uint64_t maxContainerDepth)
    : m_input(input)
    , m_depthBudget(maxContainerDepth)
{
}

const std::uint8_t* BincodeDeserializer::take(std::size_t size)
{
    // Compares with the bytes left, because m_offset + size could overflow for a huge size. With
    // 10 bytes and an offset of 8, a request for 4 throws, as only 2 are left.
    if (size > m_input.size() - m_offset) {
        throw BincodeError("Unexpected end of input");
    }
    const std::uint8_t* p = m_input.data() + m_offset;
    m_offset += size;
    return p;
}

std::uint32_t BincodeDeserializer::deserializeUint32()
{
    std::uint32_t v;
    // Copied with memcpy because the current offset need not be aligned for the type.
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

std::int64_t BincodeDeserializer::deserializeInt64()
{
    std::int64_t v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

Uint64 BincodeDeserializer::deserializeUint64()
{
    Uint64 v;
    std::memcpy(&v.value, take(sizeof v.value), sizeof v.value);
    return v;
}

double BincodeDeserializer::deserializeFloat64()
{
    double v;
    std::memcpy(&v, take(sizeof v), sizeof v);
    return v;
}

bool BincodeDeserializer::deserializeBool()
{
    const std::uint8_t b = *take(1);
    if (b > 1) {
        throw BincodeError("Invalid boolean: expected 0 or 1, but got " + std::to_string(b));
    }
    return b == 1;
}

std::uint64_t BincodeDeserializer::deserializeLength()
{
    const std::uint64_t v = deserializeUint64().value;
    // A length above 2^63 - 1 is lowered to that limit, which is still far beyond any real input,
    // so the callers' own checks reject it.
    return v > kMaxLength ? kMaxLength : v;
}

std::string BincodeDeserializer::deserializeString()
{
    const std::uint64_t length = deserializeLength();
    if (length > kMaxTextBytes) {
        throw BincodeError("The length of an array cannot exceed MAXINT");
    }
    // take() checks the count against the bytes left before anything is allocated.
    const std::uint8_t* p = take(static_cast<std::size_t>(length));
    const std::span<const std::uint8_t> bytes(p, static_cast<std::size_t>(length));
    if (!isValidUtf8(bytes)) {
        throw BincodeError("Invalid UTF-8 in text");
    }
    return std::string(reinterpret_cast<const char*>(p), bytes.size());
}

std::vector<std::uint8_t> BincodeDeserializer::deserializeUint8List()
{
    const std::uint64_t length = deserializeLength();
    // Compared before the cast, which could cut the length down where size_t is narrower than 64
    // bits.
    if (length > m_input.size() - m_offset) {
        throw BincodeError("Unexpected end of input");
    }
    const std::uint8_t* p = take(static_cast<std::size_t>(length));
    return std::vector<std::uint8_t>(p, p + length);
}

void BincodeDeserializer::increaseContainerDepth()
{
    if (m_depthBudget == 0) {
        throw BincodeError("exceeded maximum container depth");
    }
    --m_depthBudget;
}

void BincodeDeserializer::decreaseContainerDepth()
{
    ++m_depthBudget;
}

// Called after the last value, it turns leftover bytes into an error instead of ignoring them.
void BincodeDeserializer::checkAllRead() const
{
    if (m_offset != m_input.size()) {
        throw BincodeError("Some input bytes were not read");
    }
}

bool isValidUtf8(std::span<const std::uint8_t> bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t cp;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (extra > n - i - 1) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const std::uint8_t cc = bytes[i + k];
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            // Each following byte adds six bits: for E2 82 AC the value goes from 2 to 0x82 to
            // 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past U+10FFFF: E0 80 80 gives 0, which is
        // below 0x800, and ED A0 80 gives the surrogate 0xD800.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}
