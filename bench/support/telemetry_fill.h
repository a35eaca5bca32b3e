#pragma once

#include "record_source.h"

#include <cstdint>
#include <string>

// Inserts every record of the source into <folder>/telemetry.db (created with the
// client's layout when missing): one prepared statement, one transaction. Exits the
// program on a database error.
void insertRecords(const std::string& folder, const RecordSource& source);

// Removes from <folder>/telemetry.db the records after `lastKeptTs` and every
// synchronised range, so that the next sync copies the device's records again.
void forgetSyncedRecords(const std::string& folder, std::int64_t lastKeptTs);
