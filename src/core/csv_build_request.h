#pragma once

#include "core/telemetry_csv_row.h"

#include <QList>

// The rows of one telemetry CSV, in the order to write.
struct CsvBuildRequest {
    QList<TelemetryCsvRow> rows {};
};
