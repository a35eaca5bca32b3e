#pragma once

// Layout of a device's "telemetry.db": the displacement records that the
// measurement engine synchronises from the device, and the record ranges it has
// already synchronised per target. The client's telemetry store (history
// queries) and the engine (sync and export) both create the tables from these
// statements, so that whichever opens the file first makes the same layout.
//
// Plain constants only: the engine library uses this header without Qt.

namespace telemetry_schema {

// File name inside the device's database folder.
inline constexpr const char* kFileName = "telemetry.db";

// Stored in the file's user version.
inline constexpr int kVersion = 1;

// One row per target and time stamp. The table is clustered on its primary key
// (WITHOUT ROWID): every read and write goes by target and time.
inline constexpr const char* kDisplacementTable = "displacement";
inline constexpr const char* kColTargetId = "target_id"; // varchar, the target's id
inline constexpr const char* kColTs = "ts"; // bigint, milliseconds since the epoch
inline constexpr const char* kColSigmaX = "sigma_x"; // real, exported as "ΔX"
inline constexpr const char* kColSigmaY = "sigma_y"; // real, exported as "ΔY"
inline constexpr const char* kColX = "x"; // real
inline constexpr const char* kColY = "y"; // real
inline constexpr const char* kColR = "r"; // real
inline constexpr const char* kColFiltered = "filtered"; // boolean, the device's flag
inline constexpr const char* kColInserted = "inserted"; // boolean, the device's flag
inline constexpr const char* kDisplacementPrimaryKey = "pk_displacement";

// Synchronised ranges: each row says that every record of `target_id` with
// start_ts <= ts <= end_ts has been copied from the device. Rows of one target
// never overlap or touch (the engine merges them).
inline constexpr const char* kSyncChainTable = "sync_chain";
inline constexpr const char* kColStartTs = "start_ts"; // bigint, inclusive
inline constexpr const char* kColEndTs = "end_ts"; // bigint, inclusive

inline constexpr const char* kCreateDisplacement
    = "CREATE TABLE IF NOT EXISTS displacement ("
      "target_id varchar NOT NULL, "
      "ts bigint NOT NULL, "
      "sigma_x real NOT NULL, "
      "sigma_y real NOT NULL, "
      "x real NOT NULL, "
      "y real NOT NULL, "
      "r real NOT NULL, "
      "filtered boolean NOT NULL, "
      "inserted boolean NOT NULL, "
      "CONSTRAINT pk_displacement PRIMARY KEY (target_id, ts)) WITHOUT ROWID";

inline constexpr const char* kCreateSyncChain = "CREATE TABLE IF NOT EXISTS sync_chain ("
                                                "target_id varchar NOT NULL, "
                                                "start_ts bigint NOT NULL, "
                                                "end_ts bigint NOT NULL, "
                                                "PRIMARY KEY (target_id, start_ts))";

// The create step of version 1, in order.
inline constexpr const char* kCreateStatements[] = {kCreateDisplacement, kCreateSyncChain};

} // namespace telemetry_schema
