#pragma once

#include "core/csv_build_request.h"
#include "core/csv_save_request.h"
#include "core/csv_save_result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

// The CSV text of one metric's readings: the header "monitoring_point ,metric,ts,value"
// and one line per row, each ended by a line feed. A point or metric name that a
// spreadsheet would open as a formula gets a leading "'" (see core/csv_cell.h); a field
// holding a comma, a double quote or a line feed is quoted (quotes doubled); the time
// is local time with its offset ("2025-03-07T09:05:03.042+08:00"); the value is the
// shortest real form (3.0).
QString buildTelemetryCsv(const CsvBuildRequest& request);

// A time as the CSV writes it: local time to the millisecond with the local offset
// at that moment; an invalid time gives the empty text.
QString telemetryCsvTime(const QDateTime& time);

// The file name of a save: "<name>_<metric>_<yyyy-MM-dd>.csv", each part trimmed,
// "data" when empty, with \ / : * ? " < > | and control characters replaced by "_".
QString telemetryCsvFileName(const CsvSaveRequest& request);

// Writes the CSV text (UTF-8, no byte-order mark) into the request's folder, off the
// calling thread: under a temporary name, handed to the disk, then renamed, so that a
// crash never leaves a partial file under the final name. An existing file is never
// overwritten: "_2", "_3", ... go before ".csv" while the name is taken. Never throws;
// a failure is in the result.
QCoro::Task<CsvSaveResult> saveTelemetryCsv(CsvSaveRequest request);
