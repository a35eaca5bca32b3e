#pragma once

#include "engine/engine_messages.h"
#include "ui/device_home/device_home_config.h"

#include <QWidget>

#include <functional>
#include <optional>

class DateRangeSelector;
class KitButton;
class ProgressPanel;
class QLabel;
class QScrollArea;
class QStackedWidget;
class StatusTag;
class TargetSelector;

// Hands a command to the measurement engine; throws when the engine cannot be used.
using SyncCommandSender = std::function<void(const SyncCommand&)>;

// The sync page: targets and date range, then the engine's progress ("Pause sync",
// "Backend sync"). Closing it never stops the job; the device page does when it closes.
class MeasurementSync : public QWidget {
    Q_OBJECT
public:
    explicit MeasurementSync(DeviceScope scope, SyncCommandSender send = {}, QWidget* parent = nullptr);

    void startSync();
    void pauseSync();
    void closePage();

    const std::optional<SyncProgress>& progress() const { return m_progress; }
    int progressUpdates() const { return m_updates; }
    // The device's address the engine fetches the records from.
    QString baseUrl() const;

    TargetSelector* targetSelector() const { return m_targets; }
    DateRangeSelector* dateRange() const { return m_dates; }
    KitButton* syncButton() const { return m_sync; }
    ProgressPanel* progressPanel() const { return m_progressPanel; }
    StatusTag* doneTag() const { return m_doneTag; }
    StatusTag* errorTag() const { return m_errorTag; }
    bool showsProgress() const;
    QSize sizeHint() const override;

private:
    void onProgress(const SyncProgress& progress);
    void render();

    DeviceScope m_scope;
    SyncCommandSender m_send;
    std::optional<SyncProgress> m_progress;
    int m_updates = 0;
    QScrollArea* m_scroll;
    QLabel* m_title;
    StatusTag* m_doneTag;
    StatusTag* m_errorTag;
    QStackedWidget* m_stack;
    TargetSelector* m_targets;
    DateRangeSelector* m_dates;
    KitButton* m_sync;
    ProgressPanel* m_progressPanel;
};
