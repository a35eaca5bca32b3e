#pragma once

// The compact binary form of the messages exchanged with the measurement engine:
// no header, little-endian numbers, 64-bit counts before texts and lists,
// 32-bit variant indexes. Plain C++: the engine library links it too.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A value could not be encoded or decoded; what() is the reason.
class BincodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An unsigned 64-bit value of the byte form (counts).
struct Uint64 {
    std::uint64_t value = 0;

    bool operator==(const Uint64&) const = default;
    std::string toString() const { return std::to_string(value); }
};

inline constexpr std::uint64_t kMaxContainerDepth = 2147483647;

class BincodeSerializer {
public:
    explicit BincodeSerializer(std::uint64_t maxContainerDepth = kMaxContainerDepth);

    // A variant index; fails above 32 bits.
    void serializeUint32(std::uint64_t value);
    void serializeInt64(std::int64_t value);
    void serializeUint64(Uint64 value);
    void serializeFloat64(double value);
    void serializeBool(bool value);
    // The UTF-8 bytes with their count.
    void serializeString(std::string_view text);
    void serializeUint8List(std::span<const std::uint8_t> bytes);
    void serializeLength(std::uint64_t length);

    void increaseContainerDepth();
    void decreaseContainerDepth();

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t> takeBytes() { return std::move(m_bytes); }

private:
    void put(const void* data, std::size_t size);

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_depthBudget;
};

class BincodeDeserializer {
public:
    // Reads from `input`, which must outlive the reader.
    explicit BincodeDeserializer(
        std::span<const std::uint8_t> input, std::uint64_t maxContainerDepth = kMaxContainerDepth);

    std::uint32_t deserializeUint32();
    std::int64_t deserializeInt64();
    Uint64 deserializeUint64();
    double deserializeFloat64();
    bool deserializeBool();
    std::string deserializeString();
    std::vector<std::uint8_t> deserializeUint8List();
    // A count; 2^63 and above read as 2^63 - 1.
    std::uint64_t deserializeLength();

    void increaseContainerDepth();
    void decreaseContainerDepth();

    std::size_t getBufferOffset() const { return m_offset; }
    // Fails with "Some input bytes were not read" unless every byte was read.
    void checkAllRead() const;

private:
    const std::uint8_t* take(std::size_t size);

    std::span<const std::uint8_t> m_input;
    std::size_t m_offset = 0;
    std::uint64_t m_depthBudget;
};

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::span<const std::uint8_t> bytes);
