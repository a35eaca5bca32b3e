#pragma once

#include <optional>
#include <type_traits>
#include <utility>

// The tag of an explicit null in a copy-with change: `copyWith({.ntpServer = explicitNull})`.
struct ExplicitNull {
    explicit constexpr ExplicitNull(int) { }
};
inline constexpr ExplicitNull explicitNull {0};

// A copy-with argument for a nullable field, in three states: left out (the copy
// keeps the current value), a value, or an explicit null (the copy clears the
// field). A `std::optional<T>` passed in counts as given, so std::nullopt clears.
template <typename T> class Nullable {
public:
    Nullable() = default;
    Nullable(ExplicitNull)
        : m_given(true)
    {
    }
    Nullable(std::nullopt_t)
        : m_given(true)
    {
    }
    Nullable(std::optional<T> value)
        : m_given(true)
        , m_value(std::move(value))
    {
    }
    template <typename U>
    requires(
        std::is_constructible_v<T,
            U&&> && !std::is_same_v<std::remove_cvref_t<U>, Nullable> && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && !std::is_same_v<std::remove_cvref_t<U>, ExplicitNull> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
        Nullable(U&& value)
        : m_given(true)
        , m_value(std::forward<U>(value))
    {
    }

    bool given() const { return m_given; }
    bool isExplicitNull() const { return m_given && !m_value; }

    // The field's value in the copy.
    std::optional<T> apply(const std::optional<T>& current) const { return m_given ? m_value : current; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};
