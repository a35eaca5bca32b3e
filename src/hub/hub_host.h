#pragma once

// The engine's link to its host: the posting function and port handed over by the
// host's prepare call, and the runners of the two job kinds.

#include "engine/engine_messages.h"
#include "engine/hub_abi.h"
#include "hub/job_runner.h"

#include <string>

namespace hub {

class Host {
public:
    static Host& instance();

    void prepare(HubPostFunction post, std::int64_t port);
    void start();

    // Decode and act on a command; the bytes are valid only during the call.
    void exportCommand(ByteView message);
    void syncCommand(ByteView message);

    // Thread-safe; dropped while no host is prepared.
    void post(const char* name, const Bytes& message);
    void postExportProgress(const ExportProgress& progress);
    void postSyncProgress(const SyncProgress& progress);
    void textOutput(const std::string& line);

    JobRunner& exportRunner() { return m_exportRunner; }
    JobRunner& syncRunner() { return m_syncRunner; }

private:
    Host() = default;

    std::mutex m_postMutex;
    HubPostFunction m_post = nullptr;
    std::int64_t m_port = 0;
    JobRunner m_exportRunner;
    JobRunner m_syncRunner;
};

} // namespace hub
