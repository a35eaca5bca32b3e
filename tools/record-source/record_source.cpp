/*
 * Computes displacement records by hashing and answers paged queries over them as JSON text. No
 * record is stored: each one follows from the seed, the target id and its index, so a query is
 * index arithmetic on a regular time grid. A request passes through handleRequest, which unwraps
 * the params, to handle, which checks them, turns times and cursor into an index range and writes
 * the reply. The shared state is the options and the record count per target; a target without a
 * count answers as empty.
 */
#include "record_source.h"

#include "core/number_text.h"
#include "hub/record_protocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// The splitmix64 step: the additions and multiplications wrap on purpose, and neighbouring inputs
// come out as unrelated words. Changing a constant or shift changes all generated records.
std::uint64_t splitmix64(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// 64-bit FNV-1a. Unlike std::hash its result is fixed by the algorithm, so an id yields the same
// records on every platform. The unsigned char keeps bytes above 127 from being sign-extended.
std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h = (h ^ c) * 0x100000001b3ULL;
    }
    return h;
}

// A value in [-range, range] with three decimals.
double valueFrom(std::uint64_t bits, int range)
{
    // For range 5 the span is 10001, so the remainder lies in 0..10000; a remainder of 7500
    // becomes (7500 - 5000) / 1000 = 2.5. The + 1 makes the upper bound reachable.
    const auto span = static_cast<std::uint64_t>(2 * range * 1000 + 1);
    return static_cast<double>(static_cast<std::int64_t>(bits % span) - range * 1000) / 1000.0;
}

std::string errorReply(const std::string& reason)
{
    Json reply = Json::object();
    reply["code"] = "400";
    reply["msg"] = reason;
    reply["data"] = nullptr;
    return reply.dump();
}

// Thrown while params are checked and caught in RecordSource::handle, which turns the reason into
// an error reply.
struct BadRequest {
    std::string reason;
};

// A missing key and an explicit null both give nullopt, so the caller applies its default. A
// number written as 1.0 is a float to the JSON library and is refused.
std::optional<std::int64_t> optionalInt(const Json& params, const char* key)
{
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw BadRequest {std::string(key) + " must be an integer"};
    }
    // The signed read below would turn an unsigned value above INT64_MAX, such as
    // 9223372036854775808, into a negative time.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw BadRequest {std::string(key) + " is out of range"};
    }
    return it->get<std::int64_t>();
}

// Index of the first record at or after `ts` (unclamped above), for a grid of
// first + i * step; differences are taken in unsigned arithmetic so that no bound
// can overflow.
std::uint64_t firstIndexAtOrAfter(std::int64_t ts, std::int64_t first, std::int64_t step)
{
    // Must come before the subtraction: for an earlier ts the unsigned difference would wrap to a
    // huge index.
    if (ts <= first) {
        return 0;
    }
    const std::uint64_t diff = static_cast<std::uint64_t>(ts) - static_cast<std::uint64_t>(first);
    const auto s = static_cast<std::uint64_t>(step);
    // Rounds up without adding to diff first, which could overflow. With first 1000 and step 1000,
    // ts 2500 gives 1 + 1 = 2, the record at 3000, while ts 2000 gives exactly 1.
    return diff / s + (diff % s != 0 ? 1 : 0);
}

// Index of the first record after `ts`.
std::uint64_t firstIndexAfter(std::int64_t ts, std::int64_t first, std::int64_t step)
{
    // With first 1000 and step 1000, both ts 2000 and ts 2500 give 2. That makes the result usable
    // as an exclusive end for an inclusive end time, and as the place to resume after a cursor.
    if (ts < first) {
        return 0;
    }
    const std::uint64_t diff = static_cast<std::uint64_t>(ts) - static_cast<std::uint64_t>(first);
    const std::uint64_t q = diff / static_cast<std::uint64_t>(step);
    // With step 1 and the widest possible distance q is UINT64_MAX, and adding 1 would wrap to
    // index 0.
    return q == UINT64_MAX ? q : q + 1;
}

void appendNumber(std::string& out, double value)
{
    char buf[kNumberTextCapacity];
    out.append(buf, formatNumberChars(value, buf));
}

void appendInt(std::string& out, std::int64_t value)
{
    char buf[kNumberTextCapacity];
    out.append(buf, formatNumberChars(value, buf));
}

} // namespace

RecordSource::RecordSource(Options options)
    : m_options(options)
{
    // The interval is the divisor in the index functions, so zero would divide by zero, and they
    // also rely on times that rise with the index.
    if (m_options.intervalMs <= 0) {
        m_options.intervalMs = 1;
    }
}

void RecordSource::setRecordCount(const std::string& targetId, std::int64_t count)
{
    // The count is later cast to unsigned, where -1 would become an enormous number of records.
    m_counts[targetId] = std::max<std::int64_t>(0, count);
}

std::int64_t RecordSource::recordCount(const std::string& targetId) const
{
    auto it = m_counts.find(targetId);
    return it == m_counts.end() ? 0 : it->second;
}

DisplacementRecordModel RecordSource::record(const std::string& targetId, std::int64_t index) const
{
    // The seed and id choose a starting word and the index is added to it; the hash on the next
    // line then separates neighbouring records.
    const std::uint64_t base = splitmix64(m_options.seed ^ fnv1a(targetId)) + static_cast<std::uint64_t>(index);
    const std::uint64_t a = splitmix64(base);
    const std::uint64_t b = splitmix64(a);
    const std::uint64_t c = splitmix64(b);
    DisplacementRecordModel m;
    m.targetId = targetId;
    m.ts = m_options.firstTs + index * m_options.intervalMs;
    // One word feeds two fields: shifting by 21 bits gives the second a different remainder, so
    // sigmaX and sigmaY do not simply repeat each other.
    m.sigmaX = valueFrom(a, 5);
    m.sigmaY = valueFrom(a >> 21, 5);
    m.x = valueFrom(b, 100);
    m.y = valueFrom(b >> 21, 100);
    m.r = valueFrom(c, 50);
    // About one record in ten is filtered and, from other bits, one in fifty inserted.
    m.filtered = (c >> 40) % 10 == 0;
    m.inserted = (c >> 50) % 50 == 0;
    return m;
}

bool RecordSource::isRecordRequest(const Json& request)
{
    if (!request.is_object()) {
        return false;
    }
    auto it = request.find("method");
    return it != request.end() && it->is_string() && it->get<std::string>() == record_protocol::kMethod;
}

std::string RecordSource::handleRequest(const Json& request, std::int64_t* recordsInReply) const
{
    if (!request.is_object()) {
        return errorReply("the request must be an object");
    }
    auto it = request.find("params");
    // Absent params are treated as an empty object, which handle then refuses for want of a
    // targetId.
    if (it == request.end() || it->is_null()) {
        return handle(Json::object(), recordsInReply);
    }
    return handle(*it, recordsInReply);
}

std::string RecordSource::handle(const Json& params, std::int64_t* recordsInReply) const
{
    // Set before any check, so that an error reply reports zero records.
    if (recordsInReply) {
        *recordsInReply = 0;
    }
    std::string targetId;
    std::optional<std::int64_t> startTime, endTime, cursorTs;
    int limit = record_protocol::kDefaultLimit;
    try {
        if (!params.is_object()) {
            throw BadRequest {"params must be an object"};
        }
        auto target = params.find("targetId");
        if (target == params.end() || !target->is_string()) {
            throw BadRequest {"targetId must be text"};
        }
        targetId = target->get<std::string>();
        startTime = optionalInt(params, "startTime");
        endTime = optionalInt(params, "endTime");
        if (auto l = optionalInt(params, "limit")) {
            // Zero is allowed: it asks for the total without records.
            if (*l < 0 || *l > record_protocol::kMaxLimit) {
                throw BadRequest {"limit must lie in 0.." + std::to_string(record_protocol::kMaxLimit)};
            }
            limit = static_cast<int>(*l);
        }
        auto cursor = params.find("cursor");
        if (cursor != params.end() && !cursor->is_null()) {
            if (!cursor->is_string()) {
                throw BadRequest {"cursor must be text"};
            }
            const std::string text = cursor->get<std::string>();
            std::int64_t value = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be one integer, so "12x", an empty text and a number beyond 64
            // bits are all refused.
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                throw BadRequest {"invalid cursor"};
            }
            cursorTs = value;
        }
    } catch (const BadRequest& bad) {
        return errorReply(bad.reason);
    }

    const auto count = static_cast<std::uint64_t>(recordCount(targetId));
    const std::int64_t first = m_options.firstTs;
    const std::int64_t step = m_options.intervalMs;
    // [lo, hi): the indexes inside the time range.
    std::uint64_t lo = startTime ? std::min(count, firstIndexAtOrAfter(*startTime, first, step)) : 0;
    std::uint64_t hi = endTime ? std::min(count, firstIndexAfter(*endTime, first, step)) : count;
    // A start after the end would leave lo above hi, and the unsigned difference would wrap. With
    // lo 5 and hi 3, hi becomes 5 and the total 0.
    hi = std::max(hi, lo);
    const std::uint64_t total = hi - lo;
    std::uint64_t from = lo;
    if (cursorTs) {
        // The cursor is the time of the last record already sent. The max keeps an early cursor
        // from reaching back before startTime, and the min makes a late one give an empty page.
        from = std::min(hi, std::max(from, firstIndexAfter(*cursorTs, first, step)));
    }
    // With 1000 records, limit 100 and the cursor at record 99, from is 100 and to is 200. The
    // total stays 1000 on each page.
    const std::uint64_t to = std::min(hi, from + static_cast<std::uint64_t>(limit));
    if (recordsInReply) {
        *recordsInReply = static_cast<std::int64_t>(to - from);
    }

    std::string out;
    out.reserve(static_cast<std::size_t>(to - from) * 72 + 160);
    out += "{\"code\":\"200\",\"msg\":\"success\",\"data\":{\"targetId\":";
    // Going through Json escapes quotes in the id, and the replace handler substitutes invalid
    // UTF-8 where the default would throw.
    out += Json(targetId).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ",\"total\":";
    appendInt(out, static_cast<std::int64_t>(total));
    out += ",\"records\":[";
    for (std::uint64_t i = from; i < to; ++i) {
        const DisplacementRecordModel m = record(targetId, static_cast<std::int64_t>(i));
        if (i != from) {
            out += ',';
        }
        // Fields are identified by position alone: ts, sigmaX, sigmaY, x, y, r, filtered,
        // inserted. Readers depend on this order.
        out += '[';
        appendInt(out, m.ts);
        for (double v : {m.sigmaX, m.sigmaY, m.x, m.y, m.r}) {
            out += ',';
            appendNumber(out, v);
        }
        out += m.filtered ? ",1" : ",0";
        out += m.inserted ? ",1]" : ",0]";
    }
    out += "],\"nextCursor\":";
    // A cursor is given only if records were sent and more remain; the last page and a total-only
    // reply carry null.
    if (limit > 0 && to < hi && to > from) {
        out += '"';
        appendInt(out, record(targetId, static_cast<std::int64_t>(to - 1)).ts);
        out += '"';
    } else {
        out += "null";
    }
    out += "}}";
    return out;
}
