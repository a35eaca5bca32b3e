#pragma once

// Requests and replies of the device's record source (record_protocol.h) on the
// engine's side.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

struct RecordRow {
    std::int64_t ts = 0;
    double values[5] = {}; // sigmaX, sigmaY, x, y, r
    bool filtered = false;
    bool inserted = false;
};

struct RecordPage {
    std::int64_t total = 0;
    std::vector<RecordRow> records;
    std::optional<std::string> nextCursor;
};

// The reply could not be read, or the device refused the request.
class RecordPageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON body of one request; `limit` 0 asks for the total only.
std::string recordRequestBody(std::string_view targetId, std::optional<std::int64_t> startTime,
    std::optional<std::int64_t> endTime, const std::optional<std::string>& cursor, int limit);

// Reads a reply body (streaming, without building a document). Throws RecordPageError.
RecordPage parseRecordPage(std::string_view body);

} // namespace hub
