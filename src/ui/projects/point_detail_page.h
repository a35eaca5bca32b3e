#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/point_telemetry.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <vector>

class KitButton;
class KitDialog;
class PointChartView;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class FlowLayout;

namespace projects {
class SelectorRow;
}

// The data overview of a project's monitoring points: the chart of one metric with one
// line per selected point (live values or a history range, optionally aggregated), and
// under it the selection panel with the point and metric pickers, the realtime windows,
// the history presets, the custom range, the aggregation dialog and the CSV download.
// Opened with no point selected from the project's "Data" card, and with one point
// from its mark card.
class PointDetailPage : public QWidget {
    Q_OBJECT
public:
    PointDetailPage(
        ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QStringList pointIds, QWidget* parent = nullptr);
    ~PointDetailPage() override;

    // For tests and automation.
    PointTelemetry& telemetry() { return *m_telemetry; }
    const std::vector<brenmor_client::MonitoringPoint>& points() const { return m_points; }
    bool pointsLoading() const { return m_pointsLoading; }
    PointChartView* chart() const { return m_chart; }
    // The text shown in place of the chart, empty while the chart or the loading shows.
    QString chartMessage() const;
    bool chartLoading() const;
    QStringList legendKeys() const;
    QString pointRowValue() const;
    QString metricRowValue() const;
    QString currentMetricText() const;
    // The note of the interval the shown history was asked with, when it is not the
    // chosen one; empty otherwise.
    QString intervalNoteText() const;
    QString startDateText() const;
    QString endDateText() const;
    // Which radio shows selected: realtime windows, presets, custom.
    bool realtimeChecked(RealtimeMode mode) const;
    bool presetChecked(const QString& key) const;
    bool customChecked() const;

    // The user's actions.
    void openPointPicker();
    void openMetricPicker();
    void chooseMetric(int index);
    void chooseRealtime(RealtimeMode mode);
    void choosePreset(const QString& key);
    void chooseCustom();
    void pickDate(bool isStart);
    void applyDate(bool isStart, const QDate& date);
    void openAggregation();
    void download();

signals:
    void pointsLoaded();
    void downloadFinished();

private:
    QCoro::Task<> loadPoints();
    QCoro::Task<> runDownload();
    void reloadTelemetry();
    void settingsChanged(PointTelemetrySettings settings);
    void render();
    void renderChart();
    void retranslate();
    QWidget* buildTopSection();
    QWidget* buildTableSection();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    QStringList m_pointIds;
    std::unique_ptr<PointTelemetry> m_telemetry;
    std::vector<brenmor_client::MonitoringPoint> m_points;
    bool m_pointsLoading = false;

    // Top section.
    QStackedWidget* m_top = nullptr;
    QLabel* m_placeholder = nullptr;
    PointChartView* m_chart = nullptr;
    QWidget* m_legend = nullptr;
    FlowLayout* m_legendLayout = nullptr;
    QLabel* m_currentMetric = nullptr;
    QLabel* m_intervalNote = nullptr;
    QStringList m_legendKeys;

    // Table section.
    QLabel* m_tableTitle = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_headerButtons = nullptr;
    KitButton* m_aggregationButton = nullptr;
    KitButton* m_downloadButton = nullptr;
    projects::SelectorRow* m_pointRow = nullptr;
    projects::SelectorRow* m_metricRow = nullptr;
    QLabel* m_realtimeLabel = nullptr;
    QLabel* m_historyLabel = nullptr;
    std::vector<std::pair<RealtimeMode, QRadioButton*>> m_realtimeRadios;
    std::vector<std::pair<QString, QRadioButton*>> m_presetRadios;
    QRadioButton* m_customRadio = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    CallScope m_calls;
};
