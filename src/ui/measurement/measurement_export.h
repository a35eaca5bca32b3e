#pragma once

#include "engine/engine_messages.h"
#include "ui/measurement/record_job_page.h"

#include <functional>
#include <optional>

class QLabel;
class QRadioButton;
class KitChoiceTag;

// Hands a command to the measurement engine; throws when the engine cannot be used.
using ExportCommandSender = std::function<void(const ExportCommand&)>;

// The export page: targets, date range, value columns and format, then the engine's
// progress until the job ends. It keeps no record of a running job: opened meanwhile it
// shows its settings until the engine's next message. Closing it never stops the job.
class MeasurementExport : public RecordJobPage {
    Q_OBJECT
public:
    // `send` empty: the engine bridge.
    explicit MeasurementExport(DeviceScope scope, ExportCommandSender send = {}, QWidget* parent = nullptr);

    // Validates the choices and hands the job to the engine.
    void startExport();
    // "Stop Exporting".
    void stopExport();

    const std::optional<ExportProgress>& progress() const { return m_progress; }
    int progressUpdates() const { return m_updates; }

    // For tests and automation.
    KitChoiceTag* fieldTag(int index) const { return m_fieldTags[index]; }
    QRadioButton* xlsxChoice() const { return m_xlsx; }
    KitButton* exportButton() const { return actionButton(); }

private:
    void onProgress(const ExportProgress& progress);
    void render();
    ExportFields fields() const;

    DeviceScope m_scope;
    ExportCommandSender m_send;
    std::optional<ExportProgress> m_progress;
    int m_updates = 0;
    QLabel* m_fieldsTitle;
    KitChoiceTag* m_fieldTags[5] {};
    QLabel* m_formatTitle;
    QRadioButton* m_csv;
    QRadioButton* m_xlsx;
};
