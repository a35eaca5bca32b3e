// The byte form of the engine messages: worked examples both ways, every decoding
// failure with its text, and the edge cases of counts and texts.
#include "engine/engine_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Keeps hex digits only, so the spaces and commas in the examples are free grouping. Digits are
// taken in pairs: "01 E8" gives the bytes 1 and 232. A single digit left at the end is ignored,
// and an empty text gives no bytes.
Bytes hex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Leaves the start time unset and sets the end time, so the example shows an optional in both
// forms.
ExportCommand workedExportStart()
{
    ExportRequest r;
    r.format = ExportFormat::csv;
    r.fields = ExportFields {}.copyWith(true, true);
    r.databasePath = "D";
    r.outputPath = "O.csv";
    r.targetIds = {"T1"};
    r.endTime = 1000;
    return ExportCommandStart {r};
}

// In order: command and format as 4-byte indexes, five flags, two texts with 8-byte counts, the
// list's count and its one text, the absent start time as 00, and the end time as 01 plus 1000 (E8
// 03, low byte first). That is 4 + 4 + 5 + 9 + 13 + 8 + 10 + 1 + 9 = 63 bytes.
const char* kExportStartHex = "00 00 00 00, 00 00 00 00, 01 01 00 00 00, 01 00 00 00 00 00 00 00 44, "
                              "05 00 00 00 00 00 00 00 4F 2E 63 73 76, 01 00 00 00 00 00 00 00, "
                              "02 00 00 00 00 00 00 00 54 31, 00, 01 E8 03 00 00 00 00 00 00";

// State 0, the numbers 10 and 4, the double 40.0, a present text "T1" and an absent error: 4 + 8 +
// 8 + 8 + 11 + 1 = 40 bytes.
const char* kSyncProgressHex = "00 00 00 00, 0A 00 00 00 00 00 00 00, 04 00 00 00 00 00 00 00, "
                               "00 00 00 00 00 00 44 40, 01, 02 00 00 00 00 00 00 00 54 31, 00";

// Returns a fixed text when nothing is thrown, so a decode that wrongly succeeds shows up as a
// mismatch. Other exception types pass through and fail the test.
std::string decodeError(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const BincodeError& e) {
        return e.what();
    }
    return "(decoded)";
}

} // namespace

TEST(EngineCodec, WorkedExamplesEncodeByteForByte)
{
    // A command without a payload is just its index. Both stops give the same bytes, so the bytes
    // alone do not tell which message they are.
    EXPECT_EQ(ExportCommand(ExportCommandStop {}).bincodeSerialize(), hex("01 00 00 00"));
    EXPECT_EQ(SyncCommand(SyncCommandStop {}).bincodeSerialize(), hex("01 00 00 00"));

    const Bytes start = workedExportStart().bincodeSerialize();
    EXPECT_EQ(start.size(), 63u);
    EXPECT_EQ(start, hex(kExportStartHex));

    const SyncProgress progress {SyncState::running, 10, 4, 40.0, std::string("T1"), std::nullopt};
    EXPECT_EQ(progress.bincodeSerialize().size(), 40u);
    EXPECT_EQ(progress.bincodeSerialize(), hex(kSyncProgressHex));
}

TEST(EngineCodec, WorkedExamplesDecodeToTheirValues)
{
    EXPECT_EQ(ExportCommand::bincodeDeserialize(hex(kExportStartHex)), workedExportStart());
    EXPECT_EQ(ExportCommand::bincodeDeserialize(hex("01 00 00 00")), ExportCommand(ExportCommandStop {}));
    EXPECT_EQ(SyncCommand::bincodeDeserialize(hex("01 00 00 00")), SyncCommand(SyncCommandStop {}));
    const SyncProgress expected {SyncState::running, 10, 4, 40.0, std::string("T1"), std::nullopt};
    const SyncProgress decoded = SyncProgress::bincodeDeserialize(hex(kSyncProgressHex));
    EXPECT_EQ(decoded, expected);
    // Equal values have to give equal hashes, or a lookup in a hashed container would miss them.
    EXPECT_EQ(std::hash<SyncProgress> {}(decoded), std::hash<SyncProgress> {}(expected));
}

TEST(EngineCodec, EveryMessageRoundTrips)
{
    // Covers text beyond ASCII, an empty id, a negative time and an absent one.
    SyncRequest sync {"http://127.0.0.1:9999", "/db/dev", {"T1", "标靶2", ""}, -5, std::nullopt};
    EXPECT_EQ(SyncCommand::bincodeDeserialize(SyncCommand(SyncCommandStart {sync}).bincodeSerialize()),
        SyncCommand(SyncCommandStart {sync}));

    const ExportProgress exportProgress {ExportState::failed, 500, 120, std::string("disk full")};
    EXPECT_EQ(ExportProgress::bincodeDeserialize(exportProgress.bincodeSerialize()), exportProgress);

    DisplacementRecord records;
    records.records.push_back({"T1", 1704067200000, 0.5, -0.25, 1e-9, 123456.789, -0.0, true, false});
    records.records.push_back({"T2", -1, 0, 0, 0, 0, 0, false, true});
    EXPECT_EQ(DisplacementRecord::bincodeDeserialize(records.bincodeSerialize()), records);
}

TEST(EngineCodec, DecodingFailuresCarryTheirTexts)
{
    const ExportProgress progress {ExportState::running, 1, 0, std::nullopt};
    Bytes extra = progress.bincodeSerialize();
    extra.push_back(0);

    Bytes badTag = progress.bincodeSerialize();
    badTag.back() = 2; // the optional error's presence byte

    Bytes exportState4 = progress.bincodeSerialize();
    // The index fills the first four bytes, low byte first, so changing this one byte makes it 4.
    exportState4[0] = 4;
    Bytes syncState7 = SyncProgress {}.bincodeSerialize();
    syncState7[0] = 7;

    // A text count of 2^32 + 1, and one of 2^64 - 1 (read as 2^63 - 1).
    auto progressWithTextCount = [](std::uint64_t count) {
        BincodeSerializer s;
        s.serializeUint32(0);
        s.serializeInt64(0);
        s.serializeInt64(0);
        s.serializeFloat64(0);
        s.serializeBool(true);
        s.serializeLength(count);
        return s.takeBytes();
    };
    const Bytes longText = progressWithTextCount((std::uint64_t {1} << 32) + 1);
    const Bytes hugeText = progressWithTextCount(~std::uint64_t {0});

    Bytes badUtf8 = SyncProgress {SyncState::running, 0, 0, 0, std::string("ab"), std::nullopt}.bincodeSerialize();
    // The message ends in 'a', 'b' and the absent error's 00, so this replaces the 'a'. The byte
    // C0 never occurs in valid UTF-8.
    badUtf8[badUtf8.size() - 3] = 0xC0;

    // A list that claims 2^63 records with none following: read item by item, never reserved.
    const Bytes manyRecords = hex("FF FF FF FF FF FF FF FF");

    struct Case {
        const char* name;
        std::function<void()> decode;
        std::string error;
    };
    // The case that is cut short has a whole state but just one of the eight bytes of the number
    // after it.
    const Case cases[] = {
        {"extra byte", [&] { ExportProgress::bincodeDeserialize(extra); }, "Some input bytes were not read"},
        {"boolean 2", [&] { ExportProgress::bincodeDeserialize(badTag); },
            "Invalid boolean: expected 0 or 1, but got 2"},
        {"export state 4", [&] { ExportProgress::bincodeDeserialize(exportState4); },
            "Unknown variant index for ExportState: 4"},
        {"sync state 7", [&] { SyncProgress::bincodeDeserialize(syncState7); },
            "Unknown variant index for SyncState: 7"},
        {"text over 2^32", [&] { SyncProgress::bincodeDeserialize(longText); },
            "The length of an array cannot exceed MAXINT"},
        {"text count 2^64-1", [&] { SyncProgress::bincodeDeserialize(hugeText); },
            "The length of an array cannot exceed MAXINT"},
        {"malformed UTF-8", [&] { SyncProgress::bincodeDeserialize(badUtf8); }, "Invalid UTF-8 in text"},
        {"cut short", [&] { SyncProgress::bincodeDeserialize(hex("00 00 00 00 0A")); }, "Unexpected end of input"},
        {"empty", [&] { ExportProgress::bincodeDeserialize(Bytes {}); }, "Unexpected end of input"},
        {"records promised", [&] { DisplacementRecord::bincodeDeserialize(manyRecords); }, "Unexpected end of input"},
        {"unknown command", [&] { SyncCommand::bincodeDeserialize(hex("02 00 00 00")); },
            "Unknown variant index for SyncCommand: 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeError(c.decode), c.error) << c.name;
    }
}

TEST(EngineCodec, ContainerDepthAndVariantWidthAreChecked)
{
    BincodeSerializer shallow(2); // the command, its request and the fields need three levels
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the text and throws again, so that EXPECT_THROW can still
                // check the type.
                workedExportStart().serialize(shallow);
            } catch (const BincodeError& e) {
                EXPECT_STREQ(e.what(), "exceeded maximum container depth");
                throw;
            }
        },
        BincodeError);

    const Bytes bytes = ExportProgress {}.bincodeSerialize();
    // With a limit of 0 even the outermost message is one level too deep.
    BincodeDeserializer flat(bytes, 0);
    EXPECT_EQ(decodeError([&] { ExportProgress::deserialize(flat); }), "exceeded maximum container depth");

    BincodeSerializer s;
    // 2^32 is one more than 32 bits can hold. It has to be refused, since cutting it down would
    // write 0.
    EXPECT_EQ(decodeError([&] { s.serializeUint32(4294967296ULL); }),
        "The integer literal 4294967296 can't be represented in 32 bits.");
}

TEST(EngineCodec, TextsAndListsCarryByteCounts)
{
    BincodeSerializer empty;
    empty.serializeString("");
    // A count of zero in eight bytes and nothing after it; the empty list below has the same form.
    EXPECT_EQ(empty.bytes(), Bytes(8, 0));
    BincodeSerializer noIds;
    TraitHelpers::serializeVectorStr({}, noIds);
    EXPECT_EQ(noIds.bytes(), Bytes(8, 0));

    BincodeSerializer wide;
    wide.serializeString("标靶"); // two characters, six bytes
    // The count is written low byte first, so byte 0 holds the 6; 8 + 6 = 14 bytes in all.
    EXPECT_EQ(wide.bytes()[0], 6);
    EXPECT_EQ(wide.bytes().size(), 14u);

    // Two absent optionals end the message, each a single 00 with no value after it.
    const Bytes both = SyncProgress {SyncState::finished, 1, 1, 100, std::nullopt, std::nullopt}.bincodeSerialize();
    ASSERT_GE(both.size(), 2u);
    EXPECT_EQ(both[both.size() - 2], 0);
    EXPECT_EQ(both[both.size() - 1], 0);
}
