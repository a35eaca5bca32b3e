#pragma once

// The limits of everything the client reads from outside: replies and frames of a
// device, of the platform and of the network. Every reader takes its caps from here,
// so that one look shows what a hostile peer can make the client hold, and for how
// long. Plain constants: the measurement engine uses them too.
//
// What happens at a limit:
//  - JSON nested deeper than kMaxJsonDepth is refused at the parse with a clear error
//    (no reader of the device or the platform needs more than ten levels), so no walk
//    over a parsed value can exhaust the stack;
//  - an HTTP reply must be complete within kReplyDeadline, whatever trickles in
//    meanwhile, and no larger than its reader's cap; a larger one is aborted as soon as
//    it is announced or received, and fails with a text that says so;
//  - a WebSocket message beyond its cap closes that connection (the channel then
//    reports the error and comes back as it does after any loss);
//  - a device's reply or push frame holds a bounded number of values, and its lists a
//    bounded number of items;
//  - frames held while a channel is not yet listening, and messages waiting for their
//    turn, are bounded in number and bytes.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace inputlimits {

inline constexpr std::int64_t kKiB = 1024;
inline constexpr std::int64_t kMiB = 1024 * kKiB;

// ---- JSON ----------------------------------------------------------------------------

inline constexpr int kMaxJsonDepth = 256;

// ---- time ----------------------------------------------------------------------------

// The whole exchange of a device call or a platform call, from sending the request to
// the last byte of the reply.
inline constexpr std::chrono::milliseconds kReplyDeadline {30000};

// ---- HTTP replies --------------------------------------------------------------------

// A device RPC reply or a reply of its plain endpoints (attributes, targets, settings:
// a few kilobytes each).
inline constexpr std::int64_t kDeviceReplyBytes = 4 * kMiB;
// A device reply that carries a picture: a Base64 picture is decoded up to 8 MiB of
// text; a longer one still arrives whole, so that it takes the decode-failure path.
inline constexpr std::int64_t kPictureBase64Bytes = 8 * kMiB;
inline constexpr std::int64_t kDevicePictureReplyBytes = 16 * kMiB;
// What decoding one picture may allocate (in MB, as QImageReader counts it), camera
// pictures, floor plans and project pictures alike: a picture whose claimed size would
// take more is refused before it is decoded.
inline constexpr int kPictureAllocationMB = 64;
// What all picture decodes running at the same time may allocate together (in MB); a
// decode that does not fit waits for others to finish.
inline constexpr int kPictureDecodeBudgetMB = 2 * kPictureAllocationMB;
// A device's identity answer ("/api/attribute"), read by the probes of discovery, of
// the device cards and of the push channel.
inline constexpr std::int64_t kIdentityReplyBytes = 1 * kMiB;
// A platform REST reply: pages of entities, alarms, messages, time series.
inline constexpr std::int64_t kPlatformReplyBytes = 64 * kMiB;
// The update host's version list.
inline constexpr std::int64_t kUpdateInfoBytes = 1 * kMiB;

// ---- what a platform reply may hold --------------------------------------------------
//
// Parsed, a JSON value costs far more than its text (an empty object is 3 bytes of text
// and about 50 bytes in memory), so the bytes alone do not bound what a reply costs.
// A reply is counted before it is parsed and refused when it holds more values than
// this: every object, list, text, number, flag and null, members and elements alike.
// The largest reply the client asks for (a history of 5,000 values) holds about 15,000.
// JSON text inside a reply (attribute values holding JSON) is parsed with the same cap.
inline constexpr std::int64_t kPlatformReplyValues = 1000000;
// The longest text (a JSON string) in a platform reply; a reply with a longer one is
// refused before it is parsed, since the parser holds a text twice over while it reads
// it. Nothing the platform sends comes near (a picture in Base64 is at most 8 MiB,
// kPictureBase64Bytes).
inline constexpr std::int64_t kPlatformReplyTextBytes = 16 * kMiB;
// Rows of one page of a platform listing (entities, alarms, firmware packages, work
// orders, messages, departments, users): twice the largest page the client asks for.
inline constexpr int kPlatformPageItems = 1000;
// Entries of one attribute read (the client asks for a few dozen keys at most).
inline constexpr int kPlatformAttributeEntries = 1000;
// Values of one key in one time-series read (the client asks for 5,000 at most).
inline constexpr int kPlatformSeriesValuesPerKey = 10000;
// Relations of one relation look-up (the points of a project, the devices of a point).
inline constexpr int kPlatformRelations = 10000;
// The measurement engine's record pages (up to 10,000 records each).
inline constexpr std::int64_t kEngineReplyBytes = 256 * kMiB;
// The status line and headers of a reply the engine reads itself.
inline constexpr std::int64_t kReplyHeaderBytes = 64 * kKiB;

// ---- WebSocket messages --------------------------------------------------------------

// A frame of the device's push channel (pictures included, see kPictureBase64Bytes).
inline constexpr std::int64_t kDevicePushMessageBytes = 16 * kMiB;
// A message of the platform's telemetry socket (latest values, pictures among them).
inline constexpr std::int64_t kPlatformSocketMessageBytes = 16 * kMiB;

// ---- values and lists of a device ---------------------------------------------------

// The values (each number, text, flag, null, list and object counts one) that one reply
// or push frame of a device may hold. A document beyond it is refused where the parse
// reaches it, so that decoding costs a few times the text at most, whatever the text
// holds. The largest a device sends, its target list and a frame of displacement
// items, stay far below.
inline constexpr std::size_t kDeviceJsonValues = 200000;
// The targets of one device, in its target list and in a push of its targets; a longer
// list fails with its count. The live chart keeps the series of this many targets.
inline constexpr int kDeviceTargets = 1000;
// The items of one displacement push frame (one per target and measurement); a frame
// of more is refused whole, with its count.
inline constexpr int kDisplacementItems = 10000;

// ---- held frames and waiting messages ------------------------------------------------

// Frames the device pushes while the push channel still checks the device's identity;
// beyond either bound the oldest held frames are dropped (and the drop logged).
inline constexpr int kHeldPushFrames = 64;
inline constexpr std::int64_t kHeldPushBytes = 32 * kMiB;
// Messages of the platform's telemetry socket waiting to be decoded; beyond either
// bound the connection is closed and comes back with every subscription registered
// anew, which sends the current values again.
inline constexpr int kInboxMessages = 1000;
inline constexpr std::int64_t kInboxBytes = 64 * kMiB;

} // namespace inputlimits
