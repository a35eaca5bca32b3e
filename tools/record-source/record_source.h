#pragma once

// The serving side of a device's record source (the RPC method defined in
// hub/record_protocol.h): deterministic displacement records, any count per
// target, the same records for the same seed, and the request handler as a
// function from the request JSON to the reply JSON text. The simulated device
// mounts it on its "/api/rpc"; RecordSourceServer serves it alone.

#include "core/json.h"
#include "engine/engine_messages.h"

#include <cstdint>
#include <map>
#include <string>

class RecordSource {
public:
    struct Options {
        std::uint64_t seed = 1;
        std::int64_t firstTs = 1704067200000; // 2024-01-01T00:00:00Z
        std::int64_t intervalMs = 1000; // one record per target per interval
    };

    RecordSource() = default;
    explicit RecordSource(Options options);

    const Options& options() const { return m_options; }

    // Target `targetId` holds `count` records: ts = firstTs + i * intervalMs, i in [0, count).
    void setRecordCount(const std::string& targetId, std::int64_t count);
    std::int64_t recordCount(const std::string& targetId) const;
    const std::map<std::string, std::int64_t>& recordCounts() const { return m_counts; }

    // The index-th record of a target (deterministic from the seed, the id and the index).
    DisplacementRecordModel record(const std::string& targetId, std::int64_t index) const;

    // Whether a request body {"method", "params"} is for this method.
    static bool isRecordRequest(const Json& request);
    // The reply text {"code","msg","data"} for a request body of this method.
    // `recordsInReply`, when given, receives how many records the reply holds.
    std::string handleRequest(const Json& request, std::int64_t* recordsInReply = nullptr) const;
    // The reply text for the method's params.
    std::string handle(const Json& params, std::int64_t* recordsInReply = nullptr) const;

private:
    Options m_options;
    std::map<std::string, std::int64_t> m_counts;
};
