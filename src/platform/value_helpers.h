#pragma once

// Small helpers shared by the platform loaders (not a public header: it brings the full
// JSON library).

#include "core/json.h"
#include "platform/telemetry_values.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace brenmor_client {

// The text of a failure for a log line: a ThingsboardError's text form, else what().
QString failureText(std::exception_ptr failure);

// The first entry with that key, or nullptr.
const AttributeKvEntry* firstEntry(const std::vector<AttributeKvEntry>& entries, const QString& key);

// The text form of an attribute value: a text (JSON entries included) as it is, a
// number in its shortest form, a flag as "true"/"false".
QString kvValueText(const KvValue& value);

} // namespace brenmor_client
