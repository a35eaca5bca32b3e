/*
 * Carries commands from the host to one job runner per kind, and sends progress and text back
 * through the function and port that prepare stored. A start command becomes a job on the runner's
 * thread: it posts progress while it runs and returns a completion that posts the last one. Every
 * outgoing message takes m_postMutex, so prepare can replace the function and port while jobs are
 * posting.
 */
#include "hub/hub_host.h"

#include "hub/export_job.h"
#include "hub/sync_job.h"

namespace hub {

Host& Host::instance()
{
    // Never deleted, so the runners' destructors, which would join a running job, do not hold up
    // the exit.
    static Host* host = new Host; // jobs may still run while the process ends
    return *host;
}

void Host::prepare(HubPostFunction post, std::int64_t port)
{
    // Both fields change under one lock, so no message pairs a new function with an old port.
    std::lock_guard lock(m_postMutex);
    m_post = post;
    m_port = port;
}

void Host::start()
{
    textOutput("measurement engine started");
}

void Host::post(const char* name, const Bytes& message)
{
    // The lock stays held during the call, so the host's function must not call prepare or post
    // again on the same thread: the mutex is not recursive.
    std::lock_guard lock(m_postMutex);
    if (m_post) {
        m_post(m_port, name, message.data(), message.size(), nullptr, 0);
    }
}

void Host::postExportProgress(const ExportProgress& progress)
{
    post(HUB_EXPORT_PROGRESS_NAME, progress.bincodeSerialize());
}

void Host::postSyncProgress(const SyncProgress& progress)
{
    post(HUB_SYNC_PROGRESS_NAME, progress.bincodeSerialize());
}

void Host::textOutput(const std::string& line)
{
    std::lock_guard lock(m_postMutex);
    if (m_post) {
        // Text goes in the second buffer and leaves the first empty, the reverse of post.
        m_post(
            m_port, HUB_TEXT_OUTPUT_NAME, nullptr, 0, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    }
}

void Host::exportCommand(ByteView message)
{
    ExportCommand command = ExportCommand::bincodeDeserialize(message);
    if (std::holds_alternative<ExportCommandStop>(command.value)) {
        m_exportRunner.stop();
        return;
    }
    ExportRequest request = std::get<ExportCommandStart>(command.value).request;
    // The request is captured by value because the job runs on another thread, possibly after this
    // call has returned.
    const auto result = m_exportRunner.start([request](const std::atomic<bool>& stop) -> std::function<void()> {
        ExportProgress last
            = runExport(request, stop, [](const ExportProgress& p) { Host::instance().postExportProgress(p); });
        return [last] { Host::instance().postExportProgress(last); };
    });
    // Only a refusal is answered here; a started or queued job reports for itself.
    if (result == JobRunner::StartResult::refused) {
        postExportProgress(ExportProgress {ExportState::failed, 0, 0, std::string("An export is already running")});
    }
}

void Host::syncCommand(ByteView message)
{
    SyncCommand command = SyncCommand::bincodeDeserialize(message);
    if (std::holds_alternative<SyncCommandStop>(command.value)) {
        m_syncRunner.stop();
        return;
    }
    SyncRequest request = std::get<SyncCommandStart>(command.value).request;
    // Same scheme as the export: the last progress is held back for the completion, when the
    // runner already accepts a new start.
    const auto result = m_syncRunner.start([request](const std::atomic<bool>& stop) -> std::function<void()> {
        SyncProgress last = runSync(request, stop, [](const SyncProgress& p) { Host::instance().postSyncProgress(p); });
        return [last] { Host::instance().postSyncProgress(last); };
    });
    if (result == JobRunner::StartResult::refused) {
        postSyncProgress(
            SyncProgress {SyncState::failed, 0, 0, 0, std::nullopt, std::string("A sync is already running")});
    }
}

} // namespace hub
