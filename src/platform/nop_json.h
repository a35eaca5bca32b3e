#pragma once

// Lenient readers of operation-call replies (departments, pages, work orders, inbox,
// preferences). None of them fails on a value of an unexpected kind.

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace brenmor_client::nopjson {

// The member's value, or nullptr when the key is missing or its value is null.
const Json* member(const Json& object, const char* key);
// The first of `keys` that is present and not null, or nullptr.
const Json* firstMember(const Json& object, std::initializer_list<const char*> keys);

// null: nothing; any other value its text form, trimmed; an empty text counts as nothing.
std::optional<QString> text(const Json* value);
// An integer as is, another number truncated toward zero (nothing outside the 64-bit
// range), any other value's text parsed as a decimal integer (white space and a sign
// allowed); otherwise nothing.
std::optional<std::int64_t> integer(const Json* value);
// A flag as is; a number is true when not 0; any other value's text, trimmed and
// lower-cased: "true" and "1" true, "false" and "0" false; otherwise (null too) nothing.
std::optional<bool> flag(const Json* value);
// A date and time in ISO 8601 form ("T" or one blank between date and time; local time
// when no zone is given); nothing when the text does not parse.
std::optional<QDateTime> isoDateTime(const QString& text);

} // namespace brenmor_client::nopjson
