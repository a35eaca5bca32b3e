#pragma once

// Export: writes the requested targets' records of the device's telemetry database
// to a CSV or XLSX file. The file appears under its name only when complete.

#include "engine/engine_messages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace hub {

struct ExportOptions {
    std::chrono::milliseconds progressInterval {100};
    // Data rows per spreadsheet sheet (below the header row); the format's limit by default.
    std::int64_t rowsPerSheet = 1048575;
};

// Posts `running` messages while it works and returns the last message (stopped,
// failed or finished) for the caller to post once the job's files are closed.
ExportProgress runExport(const ExportRequest& request, const std::atomic<bool>& stop,
    const std::function<void(const ExportProgress&)>& post, const ExportOptions& options = {});

} // namespace hub
