#pragma once

// Sync: copies the listed targets' records from the device's record source into the
// device's telemetry database, fetching only the ranges that sync_chain does not
// cover yet.

#include "engine/engine_messages.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace hub {

struct SyncOptions {
    int pageSize = 5000;
    std::chrono::milliseconds progressInterval {100};
    int retries = 3; // per request, after a transport failure
    std::chrono::milliseconds retryDelay {250};
};

// Posts `running` messages while it works and returns the last message (stopped,
// failed or finished) for the caller to post once the job's files are closed.
SyncProgress runSync(const SyncRequest& request, const std::atomic<bool>& stop,
    const std::function<void(const SyncProgress&)>& post, const SyncOptions& options = {});

} // namespace hub
