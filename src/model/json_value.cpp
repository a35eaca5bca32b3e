#include "model/json_value.h"

#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

namespace {

const std::shared_ptr<const Json>& nullValue()
{
    static const std::shared_ptr<const Json> value = std::make_shared<const Json>(nullptr);
    return value;
}

// Ordered deep equality that also tells integers from reals.
bool sameJson(const Json& a, const Json& b)
{
    const bool aInt = a.is_number_integer();
    const bool bInt = b.is_number_integer();
    if (a.is_number() && b.is_number()) {
        if (aInt != bInt) {
            return false;
        }
        return a == b;
    }
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        auto ia = a.begin();
        auto ib = b.begin();
        for (; ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameJson(ia.value(), ib.value())) {
                return false;
            }
        }
        return true;
    }
    return a == b;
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
    return QString::fromStdString(dumpJson(maskSecrets(*m_value)));
}
