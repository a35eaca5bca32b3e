#pragma once

// The device's record source: one paged RPC method on the device's "/api/rpc",
// through which the engine copies a target's stored displacement records.
//
// Request (POST "/api/rpc", JSON body):
//
//   {"method": "getDisplacementRecords",
//    "params": {"targetId": "T1",          // text, required
//               "startTime": 1704067200000, // integer ms, inclusive; absent or null: no lower bound
//               "endTime": 1704153599999,   // integer ms, inclusive; absent or null: no upper bound
//               "cursor": "1704067259000",  // text from the previous page's nextCursor; absent or null: first page
//               "limit": 5000}}             // integer 0..10000, default 5000; 0 asks only for the total
//
// Reply, like every device call:
//
//   {"code": "200", "msg": "success",
//    "data": {"targetId": "T1",
//             "total": 86400,               // records of the target in [startTime, endTime], whatever the cursor
//             "records": [[1704067200000, 0.012, -0.003, 1.5, 2.25, 0.75, 0, 0], ...],
//             "nextCursor": "1704067204999"}} // text, or null when this page holds the last record of the range
//
// Each record is [ts, sigmaX, sigmaY, x, y, r, filtered, inserted]: ts an integer in
// milliseconds, the five values numbers, the two flags 0 or 1. Records come in
// ascending ts order, each ts at most once per target; a page holds at most `limit`
// records. The cursor is opaque to the caller. A target the device does not know has
// no records (total 0). A malformed request is answered with `code` "400", `msg` the
// reason and `data` null.

namespace record_protocol {

inline constexpr const char* kMethod = "getDisplacementRecords";
inline constexpr const char* kPath = "/api/rpc";
inline constexpr int kDefaultLimit = 5000;
inline constexpr int kMaxLimit = 10000;

} // namespace record_protocol
