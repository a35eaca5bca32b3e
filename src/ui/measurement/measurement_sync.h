#pragma once

#include "engine/engine_messages.h"
#include "ui/measurement/record_job_page.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// Hands a command to the measurement engine; throws when the engine cannot be used.
using SyncCommandSender = std::function<void(const SyncCommand&)>;

// The sync page: targets and date range, then the engine's progress ("Pause sync",
// "Backend sync"). Closing it never stops the job; the device page does when it closes.
class MeasurementSync : public RecordJobPage {
    Q_OBJECT
public:
    explicit MeasurementSync(DeviceScope scope, SyncCommandSender send = {}, QWidget* parent = nullptr);

    // Starts the engine's sync of the chosen targets (a toast when none is chosen or the
    // engine cannot be used).
    QCoro::Task<> startSync();
    void pauseSync();

    const std::optional<SyncProgress>& progress() const { return m_progress; }
    int progressUpdates() const { return m_updates; }
    // The device's address the engine fetches the records from: the connection manager's,
    // else the saved device's address and port (the device gateway's when none is saved).
    QCoro::Task<QString> baseUrl() const;

    KitButton* syncButton() const { return actionButton(); }

private:
    void onProgress(const SyncProgress& progress);
    void render();

    DeviceScope m_scope;
    SyncCommandSender m_send;
    std::optional<SyncProgress> m_progress;
    int m_updates = 0;
};
