#pragma once

#include "core/json.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace brenmor_client {

// The wire texts of a platform enumeration, one per member in declaration order.
// Each enumeration specialises EnumTexts with `name` (for error texts) and `texts`.
template <typename E> struct EnumTexts;

template <typename E>
concept PlatformEnum = requires
{
    EnumTexts<E>::name;
    EnumTexts<E>::texts;
};

namespace detail {
std::optional<std::size_t> findEnumText(const char* const* texts, std::size_t count, QStringView text);
[[noreturn]] void throwUnknownEnumText(const char* enumName, QStringView text, const std::string& path);
} // namespace detail

// The member's wire text.
template <PlatformEnum E> QString toShortString(E value)
{
    return QString::fromLatin1(EnumTexts<E>::texts[static_cast<std::size_t>(value)]);
}

// The first member whose wire text equals `text` without regard to case.
template <PlatformEnum E> std::optional<E> enumFromText(QStringView text)
{
    const auto& texts = EnumTexts<E>::texts;
    if (auto index = detail::findEnumText(texts.data(), texts.size(), text)) {
        return static_cast<E>(*index);
    }
    return std::nullopt;
}

// As enumFromText; an unlisted text throws JsonReadError at `path`.
template <PlatformEnum E> E requireEnumFromText(QStringView text, const std::string& path)
{
    if (auto value = enumFromText<E>(text)) {
        return *value;
    }
    detail::throwUnknownEnumText(EnumTexts<E>::name, text, path);
}

} // namespace brenmor_client
