/*
 * Converts the engine's commands and messages to and from their binary form, and computes hashes
 * of them. Each struct writes its fields in a fixed order and reads them back in that same order
 * from one shared reader. The bytes carry no field names, so both functions of a type must change
 * together, along with the engine's side of the exchange. The bincodeSerialize and
 * bincodeDeserialize functions wrap this in a fresh writer or reader for one whole message. The
 * hashes are separate from the byte form.
 */
#include "engine/engine_messages.h"

namespace {

// The enumerator's numeric value is what goes into the bytes, so reordering or inserting
// enumerators changes the format.
template <typename Enum> void serializeEnum(Enum value, BincodeSerializer& s)
{
    s.serializeUint32(static_cast<std::uint32_t>(value));
}

// Accepts indexes from 0 to count - 1, which requires enumerators numbered from 0 without gaps.
// With a count of 4, index 3 is converted and index 4 throws. A new enumerator needs a higher
// count at its caller.
template <typename Enum> Enum deserializeEnum(BincodeDeserializer& d, std::uint32_t count, const char* name)
{
    const std::uint32_t index = d.deserializeUint32();
    if (index >= count) {
        throw BincodeError(std::string("Unknown variant index for ") + name + ": " + std::to_string(index));
    }
    return static_cast<Enum>(index);
}

// Runs `read` on a fresh reader over `bytes` and requires that every byte was read.
template <typename T, typename Read> T decodeWhole(ByteView bytes, Read read)
{
    BincodeDeserializer d(bytes);
    T value = read(d);
    // Leftover bytes mean that the sender's layout differs from this one, for example through an
    // added last field, so the message is refused even though every field was read.
    d.checkAllRead();
    return value;
}

template <typename T> Bytes encodeWhole(const T& value)
{
    BincodeSerializer s;
    value.serialize(s);
    // Moves the buffer out of the writer, which is not used again.
    return s.takeBytes();
}

void combine(std::size_t& seed, std::size_t h)
{
    // The old seed feeds into the sum through the shifts, so the result depends on the order of
    // the calls. The constant makes a zero hash count too: seed 0 with h 0 becomes the constant,
    // not 0. Overflow simply wraps, as the arithmetic is unsigned.
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T> void combineValue(std::size_t& seed, const T& v)
{
    combine(seed, std::hash<T> {}(v));
}

template <typename T> void combineOptional(std::size_t& seed, const std::optional<T>& v)
{
    // Presence is mixed in before the value, so an empty optional takes one step and an optional
    // holding 0 takes two.
    combine(seed, v.has_value() ? 1 : 0);
    if (v) {
        combineValue(seed, *v);
    }
}

} // namespace

// Inside the message structs these overloads are called as ::serialize, because the member
// function of the same name hides them there.
void serialize(ExportFormat value, BincodeSerializer& s)
{
    serializeEnum(value, s);
}
void serialize(ExportState value, BincodeSerializer& s)
{
    serializeEnum(value, s);
}
void serialize(SyncState value, BincodeSerializer& s)
{
    serializeEnum(value, s);
}

ExportFormat deserializeExportFormat(BincodeDeserializer& d)
{
    // The 2 has to match the number of enumerators; indexes 0 and 1 pass.
    return deserializeEnum<ExportFormat>(d, 2, "ExportFormat");
}
ExportState deserializeExportState(BincodeDeserializer& d)
{
    // Indexes 0 to 3 pass, and a larger one throws with the type's name in the text.
    return deserializeEnum<ExportState>(d, 4, "ExportState");
}
SyncState deserializeSyncState(BincodeDeserializer& d)
{
    return deserializeEnum<SyncState>(d, 4, "SyncState");
}

// --- helpers -------------------------------------------------------------------------------------

void TraitHelpers::serializeOptionI64(const std::optional<std::int64_t>& value, BincodeSerializer& s)
{
    // An absent value is written as the flag alone, without a placeholder, so the size of the
    // encoding varies.
    s.serializeBool(value.has_value());
    if (value) {
        s.serializeInt64(*value);
    }
}

std::optional<std::int64_t> TraitHelpers::deserializeOptionI64(BincodeDeserializer& d)
{
    // When the flag is false nothing more is read, and the next field starts right after the flag.
    if (!d.deserializeBool()) {
        return std::nullopt;
    }
    return d.deserializeInt64();
}

void TraitHelpers::serializeOptionStr(const std::optional<std::string>& value, BincodeSerializer& s)
{
    // An absent text and an empty one stay distinct: the first is a false flag, the second a true
    // flag followed by a count of 0.
    s.serializeBool(value.has_value());
    if (value) {
        s.serializeString(*value);
    }
}

std::optional<std::string> TraitHelpers::deserializeOptionStr(BincodeDeserializer& d)
{
    if (!d.deserializeBool()) {
        return std::nullopt;
    }
    return d.deserializeString();
}

void TraitHelpers::serializeVectorStr(const std::vector<std::string>& value, BincodeSerializer& s)
{
    // The count goes first because the list has no end marker; the reader relies on it to know
    // where the next field starts.
    s.serializeLength(value.size());
    for (const std::string& item : value) {
        s.serializeString(item);
    }
}

std::vector<std::string> TraitHelpers::deserializeVectorStr(BincodeDeserializer& d)
{
    // A count of 0 skips the loop and gives an empty list.
    const std::uint64_t count = d.deserializeLength();
    std::vector<std::string> items; // grows as items are read, never reserved from the count
    for (std::uint64_t i = 0; i < count; ++i) {
        items.push_back(d.deserializeString());
    }
    return items;
}

void TraitHelpers::serializeVectorDisplacementRecordModel(
    const std::vector<DisplacementRecordModel>& value, BincodeSerializer& s)
{
    // Same layout as the text list: a count, then the records back to back, with no size before
    // each one.
    s.serializeLength(value.size());
    for (const DisplacementRecordModel& item : value) {
        item.serialize(s);
    }
}

std::vector<DisplacementRecordModel> TraitHelpers::deserializeVectorDisplacementRecordModel(BincodeDeserializer& d)
{
    const std::uint64_t count = d.deserializeLength();
    // Grows with the records actually read, as in deserializeVectorStr.
    std::vector<DisplacementRecordModel> items;
    for (std::uint64_t i = 0; i < count; ++i) {
        items.push_back(DisplacementRecordModel::deserialize(d));
    }
    return items;
}

// --- export --------------------------------------------------------------------------------------

ExportFields ExportFields::copyWith(std::optional<bool> newDeltaX, std::optional<bool> newDeltaY,
    std::optional<bool> newX, std::optional<bool> newY, std::optional<bool> newR) const
{
    // An omitted argument keeps the current flag, while an explicit false replaces it, since an
    // optional holding false is not empty. The values are positional and must follow the order in
    // which the members are declared.
    return ExportFields {
        newDeltaX.value_or(deltaX), newDeltaY.value_or(deltaY), newX.value_or(x), newY.value_or(y), newR.value_or(r)};
}

void ExportFields::serialize(BincodeSerializer& s) const
{
    // Each struct opens one nesting level and closes it after its last field, so structs that
    // follow one another do not add up against the depth limit. An early return between the two
    // calls would break that balance.
    s.increaseContainerDepth();
    s.serializeBool(deltaX);
    s.serializeBool(deltaY);
    s.serializeBool(x);
    s.serializeBool(y);
    s.serializeBool(r);
    s.decreaseContainerDepth();
}

ExportFields ExportFields::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    ExportFields f;
    // All five fields are flags, so a swapped pair would still decode without an error and only
    // give wrong values. Keep this order equal to the one in serialize.
    f.deltaX = d.deserializeBool();
    f.deltaY = d.deserializeBool();
    f.x = d.deserializeBool();
    f.y = d.deserializeBool();
    f.r = d.deserializeBool();
    d.decreaseContainerDepth();
    return f;
}

void ExportRequest::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    ::serialize(format, s);
    fields.serialize(s);
    // The two paths are adjacent and of the same type, as are the two times below; nothing in the
    // bytes would reveal a swap.
    s.serializeString(databasePath);
    s.serializeString(outputPath);
    TraitHelpers::serializeVectorStr(targetIds, s);
    TraitHelpers::serializeOptionI64(startTime, s);
    TraitHelpers::serializeOptionI64(endTime, s);
    s.decreaseContainerDepth();
}

ExportRequest ExportRequest::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    ExportRequest r;
    // The reads are separate statements because each one advances the shared reader, so their
    // order decides which bytes a field gets.
    r.format = deserializeExportFormat(d);
    r.fields = ExportFields::deserialize(d);
    r.databasePath = d.deserializeString();
    r.outputPath = d.deserializeString();
    r.targetIds = TraitHelpers::deserializeVectorStr(d);
    r.startTime = TraitHelpers::deserializeOptionI64(d);
    r.endTime = TraitHelpers::deserializeOptionI64(d);
    d.decreaseContainerDepth();
    return r;
}

void ExportCommand::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    // The index comes first and tells the reader whether a request follows. Start is 0 plus the
    // request; stop is 1 and nothing else.
    if (const auto* start = std::get_if<ExportCommandStart>(&value)) {
        s.serializeUint32(0);
        start->request.serialize(s);
    } else {
        s.serializeUint32(1);
    }
    s.decreaseContainerDepth();
}

ExportCommand ExportCommand::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    const std::uint32_t index = d.deserializeUint32();
    // Must come before the choice below, which treats every index other than 0 as stop; without it
    // an index of 5 would decode as a stop command.
    if (index > 1) {
        throw BincodeError("Unknown variant index for ExportCommand: " + std::to_string(index));
    }
    // Only the chosen branch is evaluated, so no request is read for a stop command.
    ExportCommand command = index == 0 ? ExportCommand(ExportCommandStart {ExportRequest::deserialize(d)})
                                       : ExportCommand(ExportCommandStop {});
    d.decreaseContainerDepth();
    return command;
}

Bytes ExportCommand::bincodeSerialize() const
{
    return encodeWhole(*this);
}

// Throws unless the bytes are exactly one command; a stop command followed by one extra byte is
// refused.
ExportCommand ExportCommand::bincodeDeserialize(ByteView bytes)
{
    return decodeWhole<ExportCommand>(bytes, [](BincodeDeserializer& d) { return ExportCommand::deserialize(d); });
}

std::string ExportCommand::toString() const
{
    // Names only the kind of command; the paths and targets of the request are left out.
    return std::holds_alternative<ExportCommandStart>(value) ? "ExportCommandStart" : "ExportCommandStop";
}

// --- sync ----------------------------------------------------------------------------------------

void SyncRequest::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    // Unlike an export request, this one starts with the URL and has no format, field flags or
    // output path.
    s.serializeString(baseUrl);
    s.serializeString(databasePath);
    TraitHelpers::serializeVectorStr(targetIds, s);
    TraitHelpers::serializeOptionI64(startTime, s);
    TraitHelpers::serializeOptionI64(endTime, s);
    s.decreaseContainerDepth();
}

SyncRequest SyncRequest::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    SyncRequest r;
    r.baseUrl = d.deserializeString();
    r.databasePath = d.deserializeString();
    r.targetIds = TraitHelpers::deserializeVectorStr(d);
    r.startTime = TraitHelpers::deserializeOptionI64(d);
    r.endTime = TraitHelpers::deserializeOptionI64(d);
    d.decreaseContainerDepth();
    return r;
}

void SyncCommand::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    // Uses the same indexes as ExportCommand, so the two stop commands encode to identical bytes.
    // Only the engine entry that receives them tells an export stop from a sync stop.
    if (const auto* start = std::get_if<SyncCommandStart>(&value)) {
        s.serializeUint32(0);
        start->request.serialize(s);
    } else {
        s.serializeUint32(1);
    }
    s.decreaseContainerDepth();
}

SyncCommand SyncCommand::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    const std::uint32_t index = d.deserializeUint32();
    // Same guard as in ExportCommand: past this point anything but 0 means stop.
    if (index > 1) {
        throw BincodeError("Unknown variant index for SyncCommand: " + std::to_string(index));
    }
    SyncCommand command
        = index == 0 ? SyncCommand(SyncCommandStart {SyncRequest::deserialize(d)}) : SyncCommand(SyncCommandStop {});
    d.decreaseContainerDepth();
    return command;
}

Bytes SyncCommand::bincodeSerialize() const
{
    return encodeWhole(*this);
}

SyncCommand SyncCommand::bincodeDeserialize(ByteView bytes)
{
    return decodeWhole<SyncCommand>(bytes, [](BincodeDeserializer& d) { return SyncCommand::deserialize(d); });
}

std::string SyncCommand::toString() const
{
    return std::holds_alternative<SyncCommandStart>(value) ? "SyncCommandStart" : "SyncCommandStop";
}

// --- messages ------------------------------------------------------------------------------------

void ExportProgress::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    ::serialize(state, s);
    // The total goes before the done count. Both are 64-bit integers, so a swap on one side would
    // pass unnoticed.
    s.serializeInt64(total);
    s.serializeInt64(done);
    TraitHelpers::serializeOptionStr(error, s);
    s.decreaseContainerDepth();
}

ExportProgress ExportProgress::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    ExportProgress p;
    // The state index is checked first, so an unknown state throws before any other field is read.
    p.state = deserializeExportState(d);
    p.total = d.deserializeInt64();
    p.done = d.deserializeInt64();
    p.error = TraitHelpers::deserializeOptionStr(d);
    d.decreaseContainerDepth();
    return p;
}

Bytes ExportProgress::bincodeSerialize() const
{
    return encodeWhole(*this);
}

ExportProgress ExportProgress::bincodeDeserialize(ByteView bytes)
{
    return decodeWhole<ExportProgress>(bytes, [](BincodeDeserializer& d) { return ExportProgress::deserialize(d); });
}

void SyncProgress::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    ::serialize(state, s);
    s.serializeInt64(total);
    s.serializeInt64(done);
    // The percentage is carried as its own value; it is not derived from the done and total counts
    // here.
    s.serializeFloat64(percent);
    // Two optional texts in a row: an absent target still writes its flag, which keeps the error
    // from being taken for the target.
    TraitHelpers::serializeOptionStr(currentTarget, s);
    TraitHelpers::serializeOptionStr(error, s);
    s.decreaseContainerDepth();
}

SyncProgress SyncProgress::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    SyncProgress p;
    p.state = deserializeSyncState(d);
    p.total = d.deserializeInt64();
    p.done = d.deserializeInt64();
    p.percent = d.deserializeFloat64();
    // Must stay ahead of the error, as in serialize, since both have the same encoding.
    p.currentTarget = TraitHelpers::deserializeOptionStr(d);
    p.error = TraitHelpers::deserializeOptionStr(d);
    d.decreaseContainerDepth();
    return p;
}

Bytes SyncProgress::bincodeSerialize() const
{
    return encodeWhole(*this);
}

SyncProgress SyncProgress::bincodeDeserialize(ByteView bytes)
{
    return decodeWhole<SyncProgress>(bytes, [](BincodeDeserializer& d) { return SyncProgress::deserialize(d); });
}

void DisplacementRecordModel::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    s.serializeString(targetId);
    s.serializeInt64(ts);
    // Five numbers of the same type follow one another here, so their order is the only thing that
    // tells them apart.
    s.serializeFloat64(sigmaX);
    s.serializeFloat64(sigmaY);
    s.serializeFloat64(x);
    s.serializeFloat64(y);
    s.serializeFloat64(r);
    s.serializeBool(filtered);
    s.serializeBool(inserted);
    s.decreaseContainerDepth();
}

DisplacementRecordModel DisplacementRecordModel::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    DisplacementRecordModel m;
    // The target's text has a variable length, so the offsets of all later fields depend on it and
    // the record cannot be read from the middle.
    m.targetId = d.deserializeString();
    m.ts = d.deserializeInt64();
    m.sigmaX = d.deserializeFloat64();
    m.sigmaY = d.deserializeFloat64();
    m.x = d.deserializeFloat64();
    m.y = d.deserializeFloat64();
    m.r = d.deserializeFloat64();
    // The two flags also rely on their order alone: filtered, then inserted.
    m.filtered = d.deserializeBool();
    m.inserted = d.deserializeBool();
    d.decreaseContainerDepth();
    return m;
}

void DisplacementRecord::serialize(BincodeSerializer& s) const
{
    s.increaseContainerDepth();
    // The wrapper adds a nesting level but no data of its own, so the message is just the list:
    // the count and its records. Without records it is only the count of 0.
    TraitHelpers::serializeVectorDisplacementRecordModel(records, s);
    s.decreaseContainerDepth();
}

DisplacementRecord DisplacementRecord::deserialize(BincodeDeserializer& d)
{
    d.increaseContainerDepth();
    DisplacementRecord r;
    // The records sit one nesting level below this struct, so a message with records needs a depth
    // of two.
    r.records = TraitHelpers::deserializeVectorDisplacementRecordModel(d);
    d.decreaseContainerDepth();
    return r;
}

Bytes DisplacementRecord::bincodeSerialize() const
{
    return encodeWhole(*this);
}

// All or nothing: a record that fails to decode throws, and the records read before it are
// discarded.
DisplacementRecord DisplacementRecord::bincodeDeserialize(ByteView bytes)
{
    return decodeWhole<DisplacementRecord>(
        bytes, [](BincodeDeserializer& d) { return DisplacementRecord::deserialize(d); });
}

// --- hashes --------------------------------------------------------------------------------------

std::size_t hashValue(const ExportFields& v)
{
    // Each flag has its own bit, so the 32 combinations give 32 different values from 0 to 31.
    // With only deltaX and y set the result is 1 + 8 = 9.
    return (v.deltaX ? 1u : 0u) | (v.deltaY ? 2u : 0u) | (v.x ? 4u : 0u) | (v.y ? 8u : 0u) | (v.r ? 16u : 0u);
}

// Mixes the fields in a fixed order. The result builds on std::hash, whose values may differ
// between library implementations, so it suits lookups within the process and not storage or
// exchange.
std::size_t hashValue(const ExportRequest& v)
{
    std::size_t seed = static_cast<std::size_t>(v.format);
    combine(seed, hashValue(v.fields));
    combineValue(seed, v.databasePath);
    combineValue(seed, v.outputPath);
    // The ids are mixed one by one, so their order counts, and an empty list leaves the seed as it
    // was.
    for (const std::string& id : v.targetIds) {
        combineValue(seed, id);
    }
    combineOptional(seed, v.startTime);
    combineOptional(seed, v.endTime);
    return seed;
}

std::size_t hashValue(const ExportCommand& v)
{
    // A stop command has no request to mix in, so its hash is simply its variant index.
    std::size_t seed = v.value.index();
    if (const auto* start = std::get_if<ExportCommandStart>(&v.value)) {
        combine(seed, hashValue(start->request));
    }
    return seed;
}

std::size_t hashValue(const SyncRequest& v)
{
    // Starts from the URL's hash, as there is no format to begin with; the remaining steps match
    // those of ExportRequest.
    std::size_t seed = std::hash<std::string> {}(v.baseUrl);
    combineValue(seed, v.databasePath);
    for (const std::string& id : v.targetIds) {
        combineValue(seed, id);
    }
    combineOptional(seed, v.startTime);
    combineOptional(seed, v.endTime);
    return seed;
}

std::size_t hashValue(const SyncCommand& v)
{
    // The added 7 gives a sync stop command a different hash from an export command whose hash is
    // the same bare index.
    std::size_t seed = v.value.index() + 7;
    if (const auto* start = std::get_if<SyncCommandStart>(&v.value)) {
        combine(seed, hashValue(start->request));
    }
    return seed;
}

std::size_t hashValue(const ExportProgress& v)
{
    std::size_t seed = static_cast<std::size_t>(v.state);
    combineValue(seed, v.total);
    combineValue(seed, v.done);
    // A missing error still changes the seed, through the presence step of combineOptional.
    combineOptional(seed, v.error);
    return seed;
}

std::size_t hashValue(const SyncProgress& v)
{
    std::size_t seed = static_cast<std::size_t>(v.state);
    combineValue(seed, v.total);
    combineValue(seed, v.done);
    // std::hash gives 0.0 and -0.0 the same result, because they compare equal.
    combineValue(seed, v.percent);
    combineOptional(seed, v.currentTarget);
    combineOptional(seed, v.error);
    return seed;
}

std::size_t hashValue(const DisplacementRecordModel& v)
{
    std::size_t seed = std::hash<std::string> {}(v.targetId);
    combineValue(seed, v.ts);
    combineValue(seed, v.sigmaX);
    combineValue(seed, v.sigmaY);
    combineValue(seed, v.x);
    combineValue(seed, v.y);
    combineValue(seed, v.r);
    // Packs both flags into one step: filtered alone gives 1, inserted alone 2, both 3.
    combine(seed, (v.filtered ? 1u : 0u) | (v.inserted ? 2u : 0u));
    return seed;
}

std::size_t hashValue(const DisplacementRecord& v)
{
    // Starts from the number of records, so an empty message hashes to 0. The records are then
    // mixed in order, and the same records in another order generally give another hash.
    std::size_t seed = v.records.size();
    for (const DisplacementRecordModel& m : v.records) {
        combine(seed, hashValue(m));
    }
    return seed;
}
