/*
 * Turns parsed JSON values into typed C++ values with three degrees of tolerance. The strict
 * readers throw a JsonReadError naming the path of the value, the lenient ones give an empty
 * result for a wrong type, and the loose ones also convert between texts, numbers and flags.
 * JsonObjectReader applies them to the members of one object: a key is looked up through find(),
 * which treats null as absent, and the value found goes to the matching function of jsonread. The
 * require methods build on the strict ones and turn absence into an error as well. Child readers
 * extend the path, so an error deep inside a record still names its full place.
 */
#include "core/json_read.h"

#include "core/number_text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace {

// 2^63 as a double: every finite double below it (and at or above -2^63) truncates
// into the 64-bit range.
constexpr double kTwoPow63 = 9223372036854775808.0;

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2; empty when the result does
// not fit.
std::optional<std::int64_t> realToInt64(double d)
{
    // NaN has to be caught here: both range comparisons below are false for it, so it would reach
    // the cast.
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    const double t = std::trunc(d);
    // The bounds are uneven because -2^63 is a valid 64-bit integer and 2^63 is one too many.
    // Casting a double outside the range is undefined behaviour, so the check must come before the
    // cast.
    if (t < -kTwoPow63 || t >= kTwoPow63) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

std::optional<std::int64_t> integralToInt64(const Json& v)
{
    // The parser stores non-negative integers as unsigned, so a text such as 9223372036854775808
    // arrives here intact; without the check it would turn into a negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
}

// Reads a whole text as a finite number, blanks around it allowed: " +1.5 " gives 1.5, while "12
// mm" and a blank text give nothing.
std::optional<double> parseNumericText(const std::string& raw)
{
    const QString trimmed = QString::fromStdString(raw).trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const std::string s = trimmed.toStdString();
    double d = 0;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // std::from_chars takes a leading minus but no plus, so the plus is skipped by hand.
    if (*begin == '+') {
        ++begin;
    }
    auto [ptr, ec] = std::from_chars(begin, end, d);
    // The end pointer must reach the end of the text, or "12abc" would pass as 12. The finite
    // check is needed because std::from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

} // namespace

namespace jsonread {

const char* typeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "object";
    case Json::value_t::array:
        return "array";
    case Json::value_t::string:
        return "string";
    case Json::value_t::boolean:
        return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "real";
    case Json::value_t::binary:
        return "binary";
    case Json::value_t::discarded:
        return "discarded";
    }
    return "unknown";
}

QString string(const Json& value, const std::string& path)
{
    if (!value.is_string()) {
        throw JsonReadError(path, std::string("expected string, got ") + typeName(value));
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

bool boolean(const Json& value, const std::string& path)
{
    if (!value.is_boolean()) {
        throw JsonReadError(path, std::string("expected boolean, got ") + typeName(value));
    }
    return value.get<bool>();
}

// is_number_integer() covers signed and unsigned values alike. A real is taken only under
// RealToInt::Truncate; otherwise even 2.0 is refused with "expected integer, got real".
std::int64_t int64(const Json& value, const std::string& path, RealToInt policy)
{
    if (value.is_number_integer()) {
        if (auto v = integralToInt64(value)) {
            return *v;
        }
        throw JsonReadError(path, "integer out of the 64-bit range");
    }
    if (value.is_number_float() && policy == RealToInt::Truncate) {
        if (auto v = realToInt64(value.get<double>())) {
            return *v;
        }
        throw JsonReadError(path, "number out of the 64-bit integer range");
    }
    throw JsonReadError(path, std::string("expected integer, got ") + typeName(value));
}

// Integers are accepted too and converted to double, which rounds those beyond 2^53 that have no
// exact double.
double real(const Json& value, const std::string& path)
{
    if (!value.is_number()) {
        throw JsonReadError(path, std::string("expected number, got ") + typeName(value));
    }
    const double d = value.get<double>();
    if (!std::isfinite(d)) {
        throw JsonReadError(path, "number is not finite");
    }
    return d;
}

std::optional<QString> lenientString(const Json& value)
{
    if (!value.is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<bool> lenientBoolean(const Json& value)
{
    if (!value.is_boolean()) {
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<std::int64_t> lenientInt64(const Json& value, RealToInt policy)
{
    if (value.is_number_integer()) {
        return integralToInt64(value);
    }
    if (value.is_number_float() && policy == RealToInt::Truncate) {
        return realToInt64(value.get<double>());
    }
    return std::nullopt;
}

std::optional<double> lenientReal(const Json& value)
{
    if (!value.is_number()) {
        return std::nullopt;
    }
    const double d = value.get<double>();
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

// Numbers are always truncated here, so 12.7 gives 12, and a text is read the same way: "12.7"
// gives 12 too.
std::optional<std::int64_t> looseInt64(const Json& value)
{
    if (value.is_number()) {
        return lenientInt64(value, RealToInt::Truncate);
    }
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        const QString trimmed = QString::fromStdString(s).trimmed();
        bool ok = false;
        // The whole-number reading goes first because it is exact: "9007199254740993" read as a
        // double would come back as 9007199254740992. Only texts it refuses, such as "12.7" or
        // "1e3", take the way through a double.
        const qlonglong whole = trimmed.toLongLong(&ok);
        if (ok) {
            return whole;
        }
        if (auto d = parseNumericText(s)) {
            return realToInt64(*d);
        }
    }
    return std::nullopt;
}

std::optional<double> looseReal(const Json& value)
{
    if (value.is_number()) {
        return lenientReal(value);
    }
    if (value.is_string()) {
        return parseNumericText(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

// Only one and zero count as numeric flags; 2 gives nothing rather than true. Texts are compared
// without regard to case or outer blanks, so " TRUE " is true, but the text "1.0" is not
// recognised although the number 1.0 is.
std::optional<bool> looseBoolean(const Json& value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        const QString s = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1")) {
            return true;
        }
        if (s == QLatin1String("false") || s == QLatin1String("0")) {
            return false;
        }
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto v = integralToInt64(value);
        // An integer outside the 64-bit range leaves v empty, and an empty optional equals neither
        // 1 nor 0, so it falls through to the empty result.
        if (v == 1) {
            return true;
        }
        if (v == 0) {
            return false;
        }
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == 1.0) {
            return true;
        }
        if (d == 0.0) {
            return false;
        }
    }
    return std::nullopt;
}

QString textForm(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    // Kept apart from the signed case so that values above the signed maximum print as they are
    // instead of as negative numbers.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return formatNumber(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    // Lists and objects become their compact JSON text.
    default:
        return QString::fromStdString(dumpJson(value));
    }
}

} // namespace jsonread

// Keeps a pointer to the value, not a copy, so the value must outlive the reader and must not be
// changed in a way that moves its members. Anything but an object is refused here, which lets the
// other methods look up keys without checking again.
JsonObjectReader::JsonObjectReader(const Json& value, std::string path)
    : m_value(&value)
    , m_path(std::move(path))
{
    if (!value.is_object()) {
        // Uses m_path because the parameter has already been moved from.
        throw JsonReadError(m_path, std::string("expected object, got ") + jsonread::typeName(value));
    }
}

std::string JsonObjectReader::pathOf(std::string_view key) const
{
    std::string p = m_path;
    p += '.';
    p += key;
    return p;
}

// Gives nullptr for a missing key and for a null alike, so every reader built on it treats the two
// the same. The pointer leads into the wrapped object and is valid only as long as that is.
const Json* JsonObjectReader::find(std::string_view key) const
{
    auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Unlike find(), this also reports a key whose value is null, so a caller can tell an explicit
// null from a missing key.
bool JsonObjectReader::containsKey(std::string_view key) const
{
    return m_value->find(key) != m_value->end();
}

// Never returns. The require methods rely on this: they dereference their result right after the
// call.
void JsonObjectReader::fail(std::string_view key, const std::string& reason) const
{
    throw JsonReadError(pathOf(key), reason);
}

std::optional<QString> JsonObjectReader::string(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return jsonread::string(*v, pathOf(key));
}

std::optional<bool> JsonObjectReader::boolean(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return jsonread::boolean(*v, pathOf(key));
}

std::optional<double> JsonObjectReader::real(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    return jsonread::real(*v, pathOf(key));
}

// A nullptr means absent or null; a value of another type throws instead, so the two cases stay
// apart for the caller.
const Json* JsonObjectReader::object(std::string_view key) const
{
    const Json* v = find(key);
    if (v && !v->is_object()) {
        fail(key, std::string("expected object, got ") + jsonread::typeName(*v));
    }
    return v;
}

const Json* JsonObjectReader::array(std::string_view key) const
{
    const Json* v = find(key);
    if (v && !v->is_array()) {
        fail(key, std::string("expected array, got ") + jsonread::typeName(*v));
    }
    return v;
}

// The child's path is the parent's plus the key: a reader at "Target" asked for "roi" reports
// errors under "Target.roi".
std::optional<JsonObjectReader> JsonObjectReader::child(std::string_view key) const
{
    const Json* v = object(key);
    if (!v) {
        return std::nullopt;
    }
    return JsonObjectReader(*v, pathOf(key));
}

// An absent or null value fails with "missing string"; one of another type has already failed in
// string() with "expected string, got ...".
QString JsonObjectReader::requireString(std::string_view key) const
{
    auto v = string(key);
    if (!v) {
        fail(key, "missing string");
    }
    return *v;
}

bool JsonObjectReader::requireBoolean(std::string_view key) const
{
    auto v = boolean(key);
    if (!v) {
        fail(key, "missing boolean");
    }
    return *v;
}

double JsonObjectReader::requireReal(std::string_view key) const
{
    auto v = real(key);
    if (!v) {
        fail(key, "missing number");
    }
    return *v;
}

const Json& JsonObjectReader::requireObject(std::string_view key) const
{
    const Json* v = object(key);
    if (!v) {
        fail(key, "missing object");
    }
    return *v;
}

const Json& JsonObjectReader::requireArray(std::string_view key) const
{
    const Json* v = array(key);
    if (!v) {
        fail(key, "missing array");
    }
    return *v;
}

JsonObjectReader JsonObjectReader::requireChild(std::string_view key) const
{
    return JsonObjectReader(requireObject(key), pathOf(key));
}

// A value of the wrong type looks the same as an absent one here, and nothing is thrown.
std::optional<QString> JsonObjectReader::lenientString(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::lenientString(*v) : std::nullopt;
}

std::optional<bool> JsonObjectReader::lenientBoolean(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::lenientBoolean(*v) : std::nullopt;
}

std::optional<double> JsonObjectReader::lenientReal(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::lenientReal(*v) : std::nullopt;
}

// Numbers and flags are turned into text, so 15 gives "15" and true gives "true".
std::optional<QString> JsonObjectReader::looseString(std::string_view key) const
{
    const Json* v = find(key);
    if (!v) {
        return std::nullopt;
    }
    // Lists and objects are kept out on purpose of this check, since textForm() would otherwise
    // return their JSON text.
    if (v->is_string() || v->is_number() || v->is_boolean()) {
        return jsonread::textForm(*v);
    }
    return std::nullopt;
}

std::optional<bool> JsonObjectReader::looseBoolean(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::looseBoolean(*v) : std::nullopt;
}

std::optional<double> JsonObjectReader::looseReal(std::string_view key) const
{
    const Json* v = find(key);
    return v ? jsonread::looseReal(*v) : std::nullopt;
}
