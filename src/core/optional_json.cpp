/*
 * Implements an optional JSON value as an owning pointer, where null means absent. Copying
 * allocates a new Json, while moving hands over the pointer and leaves the source absent. The
 * defaulted members are defined here because destroying the pointer needs the complete Json type.
 */
#include "core/optional_json.h"

#include <nlohmann/json.hpp>

OptionalJson::OptionalJson() = default;

OptionalJson::OptionalJson(const Json& value)
    : m_value(std::make_unique<Json>(value))
{
}

OptionalJson::OptionalJson(Json&& value)
    : m_value(std::make_unique<Json>(std::move(value)))
{
}

OptionalJson::OptionalJson(const OptionalJson& other)
    : m_value(other.m_value ? std::make_unique<Json>(*other.m_value) : nullptr)
{
}

OptionalJson::OptionalJson(OptionalJson&& other) noexcept = default;

OptionalJson& OptionalJson::operator=(const OptionalJson& other)
{
    if (this != &other) {
        m_value = other.m_value ? std::make_unique<Json>(*other.m_value) : nullptr;
    }
    return *this;
}

OptionalJson& OptionalJson::operator=(OptionalJson&& other) noexcept = default;

OptionalJson::~OptionalJson() = default;

void OptionalJson::reset()
{
    m_value.reset();
}

bool OptionalJson::operator==(const OptionalJson& other) const
{
    // With either side absent, the two are equal only if both are; this also keeps null pointers
    // from the dereference below.
    if (!m_value || !other.m_value) {
        return !m_value && !other.m_value;
    }
    return *m_value == *other.m_value;
}
