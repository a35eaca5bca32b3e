#pragma once

#include "record_source.h"

#include <string>

// Inserts every record of the source into <folder>/telemetry.db (created with the
// client's layout when missing): one prepared statement, one transaction. Exits the
// program on a database error.
void insertRecords(const std::string& folder, const RecordSource& source);
