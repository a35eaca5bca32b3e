#pragma once

#include "core/json.h"

#include <QString>

#include <memory>

// A free JSON value held inside a record (a device's opaque data, mixed lists):
// cheap to copy, never changed after it is made, compared deeply.
class JsonValue {
public:
    JsonValue(); // JSON null
    JsonValue(const Json& value);
    JsonValue(Json&& value);

    const Json& json() const;
    bool isNull() const;

    // Deep equality: key order of objects counts, 2 and 2.0 differ.
    bool operator==(const JsonValue& other) const;

    // Compact JSON text with secret values masked.
    QString toString() const;

private:
    std::shared_ptr<const Json> m_value;
};
