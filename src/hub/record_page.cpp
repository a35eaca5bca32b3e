/*
 * Builds the JSON request for a page of records and reads the reply as a stream of parser events.
 * The parser calls PageSax for each token; a stack of contexts and the last key seen decide
 * whether a value is kept, ignored or refused, and a false return ends the parse. A row is filled
 * field by field in m_row and appended when its array closes. parseRecordPage then checks the
 * syntax, the device's code and the presence of the total, in that order, before it hands the page
 * out.
 */
#include "hub/record_page.h"

#include "core/input_limits.h"
#include "hub/record_protocol.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace hub {

namespace {

using JsonValue = nlohmann::json;

// Where the parser stands: outside any value, in the outer object, in its "data" object, in the
// list of records, in one record, or anywhere inside the value of an unknown key.
enum class Ctx { root, top, data, records, record, skip };

enum class TopKey { none, code, msg, data, other };
enum class DataKey { none, total, nextCursor, records, other };

// Handlers answer true to go on and false to abort with the reason in `error`. The state is never
// reset, so each document needs a new object.
class PageSax : public nlohmann::json_sax<JsonValue> {
public:
    RecordPage page;
    // Kept as text whether it arrives as text or as an integer, so 200 and "200" compare alike.
    std::optional<std::string> code;
    std::string msg;
    bool haveData = false;
    // A separate flag, because 0 is a valid total and cannot stand for a missing one.
    bool haveTotal = false;
    std::string error;

    bool null() override
    {
        switch (ctx()) {
        case Ctx::top:
            return true; // a null code, msg or data reads as absent
        case Ctx::data:
            if (m_dataKey == DataKey::nextCursor) {
                // A null cursor means that no page follows, the same as leaving the key out.
                page.nextCursor.reset();
                return true;
            }
            return m_dataKey == DataKey::other || fail("total must be a number");
        case Ctx::skip:
            return true;
        default:
            return fail("unexpected null");
        }
    }

    bool boolean(bool value) override
    {
        // The two flags may also be written true or false instead of 1 or 0.
        if (ctx() == Ctx::record && (m_field == 6 || m_field == 7)) {
            return flag(value);
        }
        return scalarElsewhere("unexpected boolean");
    }

    bool number_integer(number_integer_t value) override { return integer(value); }

    bool number_unsigned(number_unsigned_t value) override
    {
        // The library reports non-negative integers here, so ordinary time stamps take this path
        // too. One above the signed 64-bit range can still be one of the five values, as a double,
        // but never a time.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
            if (ctx() == Ctx::record && m_field >= 1 && m_field <= 5) {
                return real(static_cast<double>(value));
            }
            return scalarElsewhere("number out of range");
        }
        return integer(static_cast<std::int64_t>(value));
    }

    bool number_float(number_float_t value, const string_t&) override
    {
        if (ctx() == Ctx::record) {
            return real(value);
        }
        // Even 200.0 is refused as a code, since only text and integers have a text form to
        // compare.
        if (ctx() == Ctx::top && m_topKey == TopKey::code) {
            return fail("code must be text or an integer");
        }
        return scalarElsewhere("unexpected real number");
    }

    bool string(string_t& value) override
    {
        switch (ctx()) {
        case Ctx::top:
            if (m_topKey == TopKey::code) {
                code = value;
            } else if (m_topKey == TopKey::msg) {
                msg = value;
            } else if (m_topKey == TopKey::data) {
                return fail("data must be an object");
            }
            return true;
        case Ctx::data:
            if (m_dataKey == DataKey::nextCursor) {
                page.nextCursor = value;
                return true;
            }
            return m_dataKey == DataKey::other || fail("unexpected text");
        case Ctx::skip:
            return true;
        default:
            return fail("unexpected text");
        }
    }

    bool binary(binary_t&) override { return fail("unexpected binary value"); }

    bool start_object(std::size_t) override
    {
        // Counted before the context is looked at, so skipped structures use up the nesting limit
        // as well.
        if (!deeper()) {
            return false;
        }
        switch (ctx()) {
        case Ctx::root:
            if (m_rootDone) {
                return fail("more than one value");
            }
            m_stack.push_back(Ctx::top);
            return true;
        case Ctx::top:
            if (m_topKey == TopKey::data) {
                haveData = true;
                m_stack.push_back(Ctx::data);
                return true;
            }
            return enterSkip(m_topKey == TopKey::other);
        case Ctx::data:
            return enterSkip(m_dataKey == DataKey::other);
        case Ctx::skip:
            // Inside a skipped value only a counter grows; the stack keeps a single skip entry for
            // the whole of it.
            ++m_skipDepth;
            return true;
        default:
            return fail("unexpected object");
        }
    }

    bool key(string_t& name) override
    {
        // Keys inside a skipped value change nothing, so a "total" nested under an unknown key is
        // not mistaken for the real one.
        if (ctx() == Ctx::top) {
            m_topKey = name == "code" ? TopKey::code
                : name == "msg"       ? TopKey::msg
                : name == "data"      ? TopKey::data
                                      : TopKey::other;
        } else if (ctx() == Ctx::data) {
            m_dataKey = name == "total" ? DataKey::total
                : name == "nextCursor"  ? DataKey::nextCursor
                : name == "records"     ? DataKey::records
                                        : DataKey::other;
        }
        return true;
    }

    bool end_object() override { return leave(); }

    bool start_array(std::size_t) override
    {
        if (!deeper()) {
            return false;
        }
        switch (ctx()) {
        case Ctx::top:
            return enterSkip(m_topKey == TopKey::other);
        case Ctx::data:
            if (m_dataKey == DataKey::records) {
                m_stack.push_back(Ctx::records);
                return true;
            }
            return enterSkip(m_dataKey == DataKey::other);
        case Ctx::records:
            // Field number and row start afresh here, so nothing carries over from the record
            // before.
            m_stack.push_back(Ctx::record);
            m_field = 0;
            m_row = RecordRow {};
            return true;
        case Ctx::skip:
            ++m_skipDepth;
            return true;
        default:
            return fail("unexpected list");
        }
    }

    bool end_array() override
    {
        if (ctx() == Ctx::record) {
            // Catches records that are too short; a ninth value has already failed in the handler
            // for its type.
            if (m_field != 8) {
                return fail("a record must have 8 fields");
            }
            page.records.push_back(m_row);
        }
        return leave();
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        return fail(e.what());
    }

private:
    Ctx ctx() const { return m_stack.empty() ? Ctx::root : m_stack.back(); }

    // Keeps the first reason and returns false, so handlers can write `return condition ||
    // fail(...)`.
    bool fail(const std::string& why)
    {
        if (error.empty()) {
            error = why;
        }
        return false;
    }

    // Only the values of unknown keys may be skipped; an object or list under a known key such as
    // "msg" or "total" is an error.
    bool enterSkip(bool allowed)
    {
        if (!allowed) {
            return fail("unexpected structure");
        }
        m_stack.push_back(Ctx::skip);
        m_skipDepth = 1;
        return true;
    }

    // One more level of nesting; outside JSON nests at most inputlimits::kMaxJsonDepth.
    bool deeper()
    {
        // A record's own array is level 4, after the outer object, data and the list.
        if (++m_depth > inputlimits::kMaxJsonDepth) {
            return fail("nested deeper than " + std::to_string(inputlimits::kMaxJsonDepth) + " levels");
        }
        return true;
    }

    // Shared by the ends of objects and arrays. With "extra": {"a": [1]}, the brace sets
    // m_skipDepth to 1 and the bracket raises it to 2; the closing bracket leaves 1 and returns
    // early, and the closing brace reaches 0 and pops the skip entry.
    bool leave()
    {
        --m_depth;
        if (ctx() == Ctx::skip) {
            if (--m_skipDepth > 0) {
                return true;
            }
        }
        m_stack.pop_back();
        if (m_stack.empty()) {
            m_rootDone = true;
        }
        return true;
    }

    // Handles scalars that have no use where they stand. In the outer object they are ignored
    // except under "data", so a boolean code counts as no code at all.
    bool scalarElsewhere(const char* why)
    {
        switch (ctx()) {
        case Ctx::skip:
            return true;
        case Ctx::top:
            return m_topKey != TopKey::data || fail("data must be an object");
        case Ctx::data:
            return m_dataKey == DataKey::other || fail(why);
        default:
            return fail(why);
        }
    }

    // In a record the position gives the meaning: 0 is the time, 1 to 5 are the values, 6 and 7
    // the flags. The time stays an integer, as a double could not hold every 64-bit value exactly.
    bool integer(std::int64_t value)
    {
        switch (ctx()) {
        case Ctx::record:
            if (m_field == 0) {
                m_row.ts = value;
                ++m_field;
                return true;
            }
            if (m_field <= 5) {
                // Values may come without a decimal point: 2 is stored as 2.0.
                return real(static_cast<double>(value));
            }
            if (m_field > 7) {
                return fail("a record must have 8 fields");
            }
            if (value == 0 || value == 1) {
                return flag(value == 1);
            }
            return fail("a record flag must be 0 or 1");
        case Ctx::top:
            if (m_topKey == TopKey::code) {
                code = std::to_string(value);
                return true;
            }
            return m_topKey != TopKey::data || fail("data must be an object");
        case Ctx::data:
            if (m_dataKey == DataKey::total) {
                if (value < 0) {
                    return fail("total must not be negative");
                }
                page.total = value;
                haveTotal = true;
                return true;
            }
            return m_dataKey == DataKey::other || fail("unexpected number");
        case Ctx::skip:
            return true;
        default:
            return fail("unexpected number");
        }
    }

    bool real(double value)
    {
        if (m_field == 0) {
            return fail("a record's time must be an integer");
        }
        if (m_field > 5) {
            return fail(m_field > 7 ? "a record must have 8 fields" : "a record flag must be 0 or 1");
        }
        // Fields 1 to 5 go to values[0] to values[4]; the two checks above keep the index in that
        // range.
        m_row.values[m_field - 1] = value;
        ++m_field;
        return true;
    }

    // Callers make sure that m_field is 6 or 7; anything but 6 is taken as the second flag.
    bool flag(bool value)
    {
        if (m_field == 6) {
            m_row.filtered = value;
        } else {
            m_row.inserted = value;
        }
        ++m_field;
        return true;
    }

    // Empty stands for Ctx::root, both before the outer object opens and after it closes;
    // m_rootDone tells the two apart.
    std::vector<Ctx> m_stack;
    // The last key seen on each level, which says what the next value belongs to.
    TopKey m_topKey = TopKey::none;
    DataKey m_dataKey = DataKey::none;
    int m_skipDepth = 0;
    // Counts every open object and array, while m_skipDepth counts only those within the value
    // being skipped.
    int m_depth = 0;
    int m_field = 0;
    RecordRow m_row;
    bool m_rootDone = false;
};

} // namespace

std::string recordRequestBody(std::string_view targetId, std::optional<std::int64_t> startTime,
    std::optional<std::int64_t> endTime, const std::optional<std::string>& cursor, int limit)
{
    JsonValue params = JsonValue::object();
    params["targetId"] = std::string(targetId);
    // An absent bound or cursor is left out of the request rather than sent as null.
    if (startTime) {
        params["startTime"] = *startTime;
    }
    if (endTime) {
        params["endTime"] = *endTime;
    }
    if (cursor) {
        params["cursor"] = *cursor;
    }
    params["limit"] = limit;
    JsonValue request = JsonValue::object();
    request["method"] = record_protocol::kMethod;
    request["params"] = std::move(params);
    // Writes compact JSON. With the replace handler, invalid UTF-8 in the target or cursor becomes
    // U+FFFD, where the default handler would throw.
    return request.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

RecordPage parseRecordPage(std::string_view body)
{
    PageSax sax;
    const bool ok = JsonValue::sax_parse(body.begin(), body.end(), &sax);
    if (!ok) {
        throw RecordPageError("Malformed record page from the device: " + sax.error);
    }
    // Checked before the data, because a refusal normally carries null data and would otherwise be
    // reported as a missing total.
    const bool accepted = sax.code && (*sax.code == "200" || *sax.code == "0");
    if (!accepted) {
        // Prefers the device's own message; without one the text ends in the code, such as "code
        // 400", or "code none" if there was none.
        throw RecordPageError("The device refused the record request: "
            + (sax.msg.empty() ? std::string("code ") + sax.code.value_or("none") : sax.msg));
    }
    if (!sax.haveData || !sax.haveTotal) {
        throw RecordPageError("Malformed record page from the device: no total");
    }
    // The explicit move avoids copying all the records: a member of a local object is not moved
    // implicitly on return.
    return std::move(sax.page);
}

} // namespace hub
