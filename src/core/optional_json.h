#pragma once

#include "core/json.h"

#include <memory>

// A JSON value that a record may or may not hold (a platform record's
// `additionalInfo`, an alarm's `details`, the cause of an error), usable in headers
// that only see the forward declaration of Json. Copies are deep.
class OptionalJson {
public:
    OptionalJson();
    OptionalJson(const Json& value); // NOLINT: implicit, like std::optional
    OptionalJson(Json&& value); // NOLINT
    OptionalJson(const OptionalJson& other);
    OptionalJson(OptionalJson&& other) noexcept;
    OptionalJson& operator=(const OptionalJson& other);
    OptionalJson& operator=(OptionalJson&& other) noexcept;
    ~OptionalJson();

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }

    // Preconditions: has_value().
    const Json& operator*() const { return *m_value; }
    Json& operator*() { return *m_value; }
    const Json* operator->() const { return m_value.get(); }
    Json* operator->() { return m_value.get(); }
    const Json* get() const { return m_value.get(); }

    void reset();

    // Two absent values are equal; present values compare as JSON.
    bool operator==(const OptionalJson& other) const;

private:
    std::unique_ptr<Json> m_value;
};
