/*
 * Holds the export and sync commands, the progress messages and the displacement rows as plain
 * value types. A command is a variant of start, which carries a request, and stop, which carries
 * nothing; progress comes back as a state with counters and optional texts. Each struct with its
 * own byte form writes itself into a serializer and is rebuilt by a static function. Bincode
 * stores no field names, so writer and reader have to visit the fields in the same order. Equality
 * and hashing let the message types serve as keys in unordered containers.
 */
#pragma once

// The commands the client sends to the measurement engine and the messages the
// engine posts back, with their byte form (bincode.h). Both sides use these
// types: the client encodes commands and decodes messages, the engine does the
// reverse. Plain C++ (library wy_engine_codec): the engine library links it too.
// The members that reach the engine from the client (sendSignalToZolt,
// zoltSignalStream) are defined by the bridge (engine_bridge.cpp, wy_engine).

#include "engine/bincode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Forward declarations are enough for returning references; code that uses a stream has to include
// the bridge header.
class ExportProgressStream; // engine_bridge.h
class SyncProgressStream;

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The numbers are spelled out because client and engine have to agree on them; renumbering one
// side alone changes what the other understands.
enum class ExportFormat : std::uint32_t { csv = 0, xlsx = 1 };
// An export starts as running, and runExport returns one of the other three, so those are final.
enum class ExportState : std::uint32_t { running = 0, stopped = 1, failed = 2, finished = 3 };
// Has the same values as ExportState but is a type of its own, so the compiler rejects mixing the
// two jobs.
enum class SyncState : std::uint32_t { running = 0, stopped = 1, failed = 2, finished = 3 };

// Free functions, since an enum cannot have members. The writers overload on their argument, while
// the readers need separate names because C++ cannot overload on the return type alone.
void serialize(ExportFormat value, BincodeSerializer& serializer);
void serialize(ExportState value, BincodeSerializer& serializer);
void serialize(SyncState value, BincodeSerializer& serializer);
ExportFormat deserializeExportFormat(BincodeDeserializer& deserializer);
ExportState deserializeExportState(BincodeDeserializer& deserializer);
SyncState deserializeSyncState(BincodeDeserializer& deserializer);

// The columns to export.
struct ExportFields {
    // With all five flags false an export still works: each row then holds just the target and the
    // time.
    bool deltaX = false; // sigma_x
    bool deltaY = false; // sigma_y
    bool x = false;
    bool y = false;
    bool r = false;

    // The parameters are optionals so that false, which switches a column off, differs from a
    // value that was not given.
    ExportFields copyWith(std::optional<bool> deltaX = std::nullopt, std::optional<bool> deltaY = std::nullopt,
        std::optional<bool> x = std::nullopt, std::optional<bool> y = std::nullopt,
        std::optional<bool> r = std::nullopt) const;

    void serialize(BincodeSerializer& serializer) const;
    static ExportFields deserialize(BincodeDeserializer& deserializer);
    bool operator==(const ExportFields&) const = default;
    std::string toString() const { return "ExportFields"; }
};

struct ExportRequest {
    // runExport treats every value other than xlsx as CSV.
    ExportFormat format = ExportFormat::csv;
    ExportFields fields;
    std::string databasePath; // the device's database folder
    // The folder must already exist. A bare name such as out.csv has an empty parent path, so
    // runExport refuses it.
    std::string outputPath; // full path of the file to write
    // Exported in this order, each id with its own query: an id listed twice is written twice, and
    // an empty list ends as an export without records.
    std::vector<std::string> targetIds;
    // Both limits are inclusive, and an absent one leaves that side open. A start later than the
    // end matches no rows.
    std::optional<std::int64_t> startTime; // milliseconds since the epoch
    std::optional<std::int64_t> endTime;

    void serialize(BincodeSerializer& serializer) const;
    static ExportRequest deserialize(BincodeDeserializer& deserializer);
    bool operator==(const ExportRequest&) const = default;
    std::string toString() const { return "ExportRequest"; }
};

struct ExportCommandStart {
    ExportRequest request;
    bool operator==(const ExportCommandStart&) const = default;
};
// Has no fields, so any two stop commands compare equal.
struct ExportCommandStop {
    bool operator==(const ExportCommandStop&) const = default;
};

struct ExportCommand {
    // The order of the alternatives sets the variant's index; keep it in step with the codec when
    // adding one.
    std::variant<ExportCommandStart, ExportCommandStop> value;

    // Not explicit, so a start or stop converts to a command by itself. Taking the value and
    // moving it spares a copy of the request's strings when the caller passes a temporary.
    ExportCommand(ExportCommandStart start)
        : value(std::move(start))
    {
    }
    ExportCommand(ExportCommandStop stop)
        : value(stop)
    {
    }

    void serialize(BincodeSerializer& serializer) const;
    static ExportCommand deserialize(BincodeDeserializer& deserializer);
    Bytes bincodeSerialize() const;
    static ExportCommand bincodeDeserialize(ByteView bytes);

    // Hands the encoded command to the engine (engine_bridge.cpp); throws
    // EngineLoadError when the engine library cannot be used.
    void sendSignalToZolt() const;

    bool operator==(const ExportCommand&) const = default;
    std::string toString() const;
};

struct SyncRequest {
    std::string baseUrl; // "http://" + address + ":" + port
    std::string databasePath;
    std::vector<std::string> targetIds;
    std::optional<std::int64_t> startTime;
    std::optional<std::int64_t> endTime;

    void serialize(BincodeSerializer& serializer) const;
    static SyncRequest deserialize(BincodeDeserializer& deserializer);
    bool operator==(const SyncRequest&) const = default;
    std::string toString() const { return "SyncRequest"; }
};

struct SyncCommandStart {
    SyncRequest request;
    bool operator==(const SyncCommandStart&) const = default;
};
struct SyncCommandStop {
    bool operator==(const SyncCommandStop&) const = default;
};

// Built like ExportCommand, but a separate type, so a sync cannot be sent as an export by mistake.
struct SyncCommand {
    std::variant<SyncCommandStart, SyncCommandStop> value;

    SyncCommand(SyncCommandStart start)
        : value(std::move(start))
    {
    }
    SyncCommand(SyncCommandStop stop)
        : value(stop)
    {
    }

    void serialize(BincodeSerializer& serializer) const;
    static SyncCommand deserialize(BincodeDeserializer& deserializer);
    Bytes bincodeSerialize() const;
    static SyncCommand bincodeDeserialize(ByteView bytes);

    void sendSignalToZolt() const;

    bool operator==(const SyncCommand&) const = default;
    std::string toString() const;
};

// The error text of an export that found no records for its targets and time range;
// such an export writes no file.
inline constexpr const char* kExportNoRecordsError = "No records to export";

struct ExportProgress {
    ExportState state = ExportState::running;
    // Zero in the first message, because the rows are still being counted then. Later runExport
    // keeps it at or above done, and a finished export has both equal.
    std::int64_t total = 0; // records of the job
    std::int64_t done = 0; // records written
    // runExport sets this for the failed state alone; a stopped export has no text.
    std::optional<std::string> error;

    void serialize(BincodeSerializer& serializer) const;
    static ExportProgress deserialize(BincodeDeserializer& deserializer);
    Bytes bincodeSerialize() const;
    static ExportProgress bincodeDeserialize(ByteView bytes);
    // The broadcast stream of the messages the engine posts (engine_bridge.cpp).
    static ExportProgressStream& zoltSignalStream();
    bool operator==(const ExportProgress&) const = default;
    std::string toString() const { return "ExportProgress"; }
};

struct SyncProgress {
    SyncState state = SyncState::running;
    std::int64_t total = 0;
    std::int64_t done = 0;
    double percent = 0; // 0 to 100
    std::optional<std::string> currentTarget;
    std::optional<std::string> error;

    void serialize(BincodeSerializer& serializer) const;
    static SyncProgress deserialize(BincodeDeserializer& deserializer);
    Bytes bincodeSerialize() const;
    static SyncProgress bincodeDeserialize(ByteView bytes);
    static SyncProgressStream& zoltSignalStream();
    bool operator==(const SyncProgress&) const = default;
    std::string toString() const { return "SyncProgress"; }
};

// One row of the device's displacement table.
struct DisplacementRecordModel {
    std::string targetId;
    // In the same unit as the request's times, since the export query compares the column with
    // them directly.
    std::int64_t ts = 0;
    // The flags deltaX and deltaY of ExportFields select sigmaX and sigmaY; the other three share
    // their names with the flags.
    double sigmaX = 0;
    double sigmaY = 0;
    double x = 0;
    double y = 0;
    double r = 0;
    bool filtered = false;
    bool inserted = false;

    void serialize(BincodeSerializer& serializer) const;
    static DisplacementRecordModel deserialize(BincodeDeserializer& deserializer);
    // Reals compare by value: a record holding NaN is not equal even to itself, while 0.0 equals
    // -0.0.
    bool operator==(const DisplacementRecordModel&) const = default;
    std::string toString() const { return "DisplacementRecordModel"; }
};

struct DisplacementRecord {
    std::vector<DisplacementRecordModel> records;

    void serialize(BincodeSerializer& serializer) const;
    static DisplacementRecord deserialize(BincodeDeserializer& deserializer);
    Bytes bincodeSerialize() const;
    static DisplacementRecord bincodeDeserialize(ByteView bytes);
    bool operator==(const DisplacementRecord&) const = default;
    std::string toString() const { return "DisplacementRecord"; }
};

namespace TraitHelpers {
// Free functions because the standard containers cannot be given members. Each pair has to agree
// on how it marks an absent value or a length.
void serializeOptionI64(const std::optional<std::int64_t>& value, BincodeSerializer& serializer);
std::optional<std::int64_t> deserializeOptionI64(BincodeDeserializer& deserializer);
void serializeOptionStr(const std::optional<std::string>& value, BincodeSerializer& serializer);
std::optional<std::string> deserializeOptionStr(BincodeDeserializer& deserializer);
void serializeVectorStr(const std::vector<std::string>& value, BincodeSerializer& serializer);
std::vector<std::string> deserializeVectorStr(BincodeDeserializer& deserializer);
void serializeVectorDisplacementRecordModel(
    const std::vector<DisplacementRecordModel>& value, BincodeSerializer& serializer);
std::vector<DisplacementRecordModel> deserializeVectorDisplacementRecordModel(BincodeDeserializer& deserializer);
} // namespace TraitHelpers

// Hash over all fields (reals by value), for the message types.
std::size_t hashValue(const ExportFields& v);
// Equal values have to give equal hashes, so a field left out of operator== must be left out here
// too.
std::size_t hashValue(const ExportRequest& v);
std::size_t hashValue(const ExportCommand& v);
std::size_t hashValue(const SyncRequest& v);
std::size_t hashValue(const SyncCommand& v);
std::size_t hashValue(const ExportProgress& v);
std::size_t hashValue(const SyncProgress& v);
std::size_t hashValue(const DisplacementRecordModel& v);
std::size_t hashValue(const DisplacementRecord& v);

// Forwards std::hash to hashValue. Each specialisation has to be seen before the first use of that
// type in an unordered container, which is why they stand beside the types.
#define WY_ENGINE_HASH(T)                                                                                              \
    template <> struct std::hash<T> {                                                                                  \
        std::size_t operator()(const T& v) const { return hashValue(v); }                                              \
    };
WY_ENGINE_HASH(ExportFields)
WY_ENGINE_HASH(ExportRequest)
WY_ENGINE_HASH(ExportCommand)
WY_ENGINE_HASH(SyncRequest)
WY_ENGINE_HASH(SyncCommand)
WY_ENGINE_HASH(ExportProgress)
WY_ENGINE_HASH(SyncProgress)
WY_ENGINE_HASH(DisplacementRecordModel)
WY_ENGINE_HASH(DisplacementRecord)
#undef WY_ENGINE_HASH
