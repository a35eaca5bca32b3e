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
class QRadioButton;
class QStackedWidget;
class SelectableTag;
class StatusTag;
class TargetSelector;

// Hands a command to the measurement engine; throws when the engine cannot be used.
using ExportCommandSender = std::function<void(const ExportCommand&)>;

// The export page: targets, date range, value columns and format, then the engine's
// progress until the job ends. It keeps no record of a running job: opened meanwhile it
// shows its settings until the engine's next message. Closing it never stops the job.
class MeasurementExport : public QWidget {
    Q_OBJECT
public:
    // `send` empty: the engine bridge.
    explicit MeasurementExport(DeviceScope scope, ExportCommandSender send = {}, QWidget* parent = nullptr);

    // Validates the choices and hands the job to the engine.
    void startExport();
    // "Stop Exporting" and "Backend Export".
    void stopExport();
    void closePage();

    const std::optional<ExportProgress>& progress() const { return m_progress; }
    int progressUpdates() const { return m_updates; }

    // For tests and automation.
    TargetSelector* targetSelector() const { return m_targets; }
    DateRangeSelector* dateRange() const { return m_dates; }
    SelectableTag* fieldTag(int index) const { return m_fieldTags[index]; }
    QRadioButton* xlsxChoice() const { return m_xlsx; }
    KitButton* exportButton() const { return m_export; }
    ProgressPanel* progressPanel() const { return m_progressPanel; }
    StatusTag* doneTag() const { return m_doneTag; }
    StatusTag* errorTag() const { return m_errorTag; }
    bool showsProgress() const;
    QSize sizeHint() const override;

private:
    void onProgress(const ExportProgress& progress);
    void render();
    void retranslate();
    ExportFields fields() const;

    DeviceScope m_scope;
    ExportCommandSender m_send;
    std::optional<ExportProgress> m_progress;
    int m_updates = 0;
    QScrollArea* m_scroll;
    QLabel* m_title;
    StatusTag* m_doneTag;
    StatusTag* m_errorTag;
    QStackedWidget* m_stack;
    TargetSelector* m_targets;
    DateRangeSelector* m_dates;
    QLabel* m_fieldsTitle;
    SelectableTag* m_fieldTags[5] {};
    QLabel* m_formatTitle;
    QRadioButton* m_csv;
    QRadioButton* m_xlsx;
    KitButton* m_export;
    ProgressPanel* m_progressPanel;
};
