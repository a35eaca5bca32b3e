/*
 * Holds an immutable JSON value behind a shared pointer, so copying a JsonValue copies only the
 * pointer. Equality tries the pointers first and walks both trees only when they differ.
 */
#include "model/json_value.h"

#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace {

// One null shared by all default-made values, which therefore compare equal by pointer alone.
const std::shared_ptr<const Json>& nullValue()
{
    static const std::shared_ptr<const Json> value = std::make_shared<const Json>(nullptr);
    return value;
}

// Ordered deep equality that also tells integers from reals. Walks with a list of its
// own rather than by recursion, so that no depth of nesting can exhaust the stack.
bool sameJson(const Json& first, const Json& second)
{
    std::vector<std::pair<const Json*, const Json*>> pending {{&first, &second}};
    while (!pending.empty()) {
        // Taken by value, because pop_back destroys the stored pair.
        const auto [a, b] = pending.back();
        pending.pop_back();
        // Numbers come before the type test because signed and unsigned integers have different
        // types: 2 equals an unsigned 2, but 2 and 2.0 differ.
        if (a->is_number() && b->is_number()) {
            if (a->is_number_integer() != b->is_number_integer() || *a != *b) {
                return false;
            }
            continue;
        }
        // Equal sizes keep the index and the second iterator below within b.
        if (a->type() != b->type() || a->size() != b->size()) {
            return false;
        }
        if (a->is_array()) {
            for (std::size_t i = 0; i < a->size(); ++i) {
                pending.emplace_back(&(*a)[i], &(*b)[i]);
            }
        } else if (a->is_object()) {
            for (auto ia = a->begin(), ib = b->begin(); ia != a->end(); ++ia, ++ib) {
                if (ia.key() != ib.key()) {
                    return false;
                }
                pending.emplace_back(&ia.value(), &ib.value());
            }
        } else if (*a != *b) {
            return false;
        }
    }
    return true;
}

} // namespace

JsonValue::JsonValue()
    : m_value(nullValue())
{
}

JsonValue::JsonValue(const Json& value)
    : m_value(std::make_shared<const Json>(value))
{
}

JsonValue::JsonValue(Json&& value)
    : m_value(std::make_shared<const Json>(std::move(value)))
{
}

// The reference lasts only while some JsonValue still shares this value.
const Json& JsonValue::json() const
{
    return *m_value;
}

bool JsonValue::isNull() const
{
    return m_value->is_null();
}

bool JsonValue::operator==(const JsonValue& other) const
{
    return m_value == other.m_value || sameJson(*m_value, *other.m_value);
}

QString JsonValue::toString() const
{
    // Masking comes before the dump, so the text is made from the masked result.
    return QString::fromStdString(dumpJson(maskSecrets(*m_value)));
}
