#include "record_source.h"

#include "core/number_text.h"
#include "hub/record_protocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

std::uint64_t splitmix64(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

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

struct BadRequest {
    std::string reason;
};

std::optional<std::int64_t> optionalInt(const Json& params, const char* key)
{
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer()) {
        throw BadRequest{std::string(key) + " must be an integer"};
    }
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        throw BadRequest{std::string(key) + " is out of range"};
    }
    return it->get<std::int64_t>();
}

// floor(a / b) for b > 0, in 128 bits.
__int128 floorDiv(__int128 a, __int128 b)
{
    __int128 q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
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

RecordSource::RecordSource(Options options) : m_options(options)
{
    if (m_options.intervalMs <= 0) {
        m_options.intervalMs = 1;
    }
}

void RecordSource::setRecordCount(const std::string& targetId, std::int64_t count)
{
    m_counts[targetId] = std::max<std::int64_t>(0, count);
}

std::int64_t RecordSource::recordCount(const std::string& targetId) const
{
    auto it = m_counts.find(targetId);
    return it == m_counts.end() ? 0 : it->second;
}

DisplacementRecordModel RecordSource::record(const std::string& targetId, std::int64_t index) const
{
    const std::uint64_t base = splitmix64(m_options.seed ^ fnv1a(targetId)) + static_cast<std::uint64_t>(index);
    const std::uint64_t a = splitmix64(base);
    const std::uint64_t b = splitmix64(a);
    const std::uint64_t c = splitmix64(b);
    DisplacementRecordModel m;
    m.targetId = targetId;
    m.ts = m_options.firstTs + index * m_options.intervalMs;
    m.sigmaX = valueFrom(a, 5);
    m.sigmaY = valueFrom(a >> 21, 5);
    m.x = valueFrom(b, 100);
    m.y = valueFrom(b >> 21, 100);
    m.r = valueFrom(c, 50);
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
    if (it == request.end() || it->is_null()) {
        return handle(Json::object(), recordsInReply);
    }
    return handle(*it, recordsInReply);
}

std::string RecordSource::handle(const Json& params, std::int64_t* recordsInReply) const
{
    if (recordsInReply) {
        *recordsInReply = 0;
    }
    std::string targetId;
    std::optional<std::int64_t> startTime, endTime, cursorTs;
    int limit = record_protocol::kDefaultLimit;
    try {
        if (!params.is_object()) {
            throw BadRequest{"params must be an object"};
        }
        auto target = params.find("targetId");
        if (target == params.end() || !target->is_string()) {
            throw BadRequest{"targetId must be text"};
        }
        targetId = target->get<std::string>();
        startTime = optionalInt(params, "startTime");
        endTime = optionalInt(params, "endTime");
        if (auto l = optionalInt(params, "limit")) {
            if (*l < 0 || *l > record_protocol::kMaxLimit) {
                throw BadRequest{"limit must lie in 0.." + std::to_string(record_protocol::kMaxLimit)};
            }
            limit = static_cast<int>(*l);
        }
        auto cursor = params.find("cursor");
        if (cursor != params.end() && !cursor->is_null()) {
            if (!cursor->is_string()) {
                throw BadRequest{"cursor must be text"};
            }
            const std::string text = cursor->get<std::string>();
            std::int64_t value = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                throw BadRequest{"invalid cursor"};
            }
            cursorTs = value;
        }
    } catch (const BadRequest& bad) {
        return errorReply(bad.reason);
    }

    const std::int64_t count = recordCount(targetId);
    const __int128 first = m_options.firstTs;
    const __int128 step = m_options.intervalMs;
    // [lo, hi): the indexes inside the time range.
    __int128 lo = 0;
    __int128 hi = count;
    if (startTime) {
        lo = std::max<__int128>(lo, -floorDiv(first - *startTime, step)); // ceil((start - first) / step)
    }
    if (endTime) {
        hi = std::min<__int128>(hi, floorDiv(*endTime - first, step) + 1);
    }
    if (hi < lo) {
        hi = lo;
    }
    const __int128 total = hi - lo;
    __int128 from = lo;
    if (cursorTs) {
        from = std::max<__int128>(from, floorDiv(*cursorTs - first, step) + 1);
    }
    const __int128 to = std::min<__int128>(hi, from + limit);
    if (recordsInReply) {
        *recordsInReply = static_cast<std::int64_t>(std::max<__int128>(0, to - from));
    }

    std::string out;
    out.reserve(static_cast<std::size_t>(std::max<__int128>(0, to - from)) * 72 + 160);
    out += "{\"code\":\"200\",\"msg\":\"success\",\"data\":{\"targetId\":";
    out += Json(targetId).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ",\"total\":";
    appendInt(out, static_cast<std::int64_t>(total));
    out += ",\"records\":[";
    for (__int128 i = from; i < to; ++i) {
        const DisplacementRecordModel m = record(targetId, static_cast<std::int64_t>(i));
        if (i != from) {
            out += ',';
        }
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
    if (limit > 0 && to < hi && to > from) {
        out += '"';
        appendInt(out, static_cast<std::int64_t>(first + (to - 1) * step));
        out += '"';
    } else {
        out += "null";
    }
    out += "}}";
    return out;
}
