#pragma once

#include "app/device_page/device_home_config.h"
#include "state/chart_query_data.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class ChartQueryRow;
class DataView;
class KitButton;
class QToolButton;

// The device page's "Overview" tab: the chart of the current chart query, the row of
// operations (target initialisation, measurement start or stop, sync, export) and the
// chart query row. It picks the first target for the chart when it opens without one.
//
// The chart follows the chart state holder; its rows are rebuilt at most once per frame
// from the newest state, so that fast pushes cost only the holder's update.
class MeasurementTab : public QWidget {
    Q_OBJECT
public:
    MeasurementTab(DeviceScope scope, std::function<void(QString)> navigate, QWidget* parent = nullptr);

    // Rebuilds the chart now if a state is waiting.
    void flushChart();
    int chartBuilds() const { return m_chartBuilds; }

    // For tests and automation.
    DataView* dataView() const { return m_dataView; }
    ChartQueryRow* queryRow() const { return m_queryRow; }
    KitButton* initializationButton() const { return m_initialize; }
    KitButton* measurementButton() const { return m_measure; }
    QToolButton* synchronizeButton() const { return m_sync; }
    QToolButton* exportButton() const { return m_export; }

private:
    void scheduleChart();
    void buildChart();
    void renderDevice();
    void renderTargets();
    void renderQuery();
    void pickFirstTarget(ChartQueryData1 openingQuery);
    void openPanel(QWidget* content, const std::function<QString()>& title);

    DeviceScope m_scope;
    std::function<void(QString)> m_navigate;
    DataView* m_dataView;
    ChartQueryRow* m_queryRow;
    KitButton* m_initialize;
    KitButton* m_measure;
    QToolButton* m_sync;
    QToolButton* m_export;
    QTimer m_chartFrame;
    QElapsedTimer m_sinceChart;
    int m_chartBuilds = 0;
    std::optional<ChartQueryData1> m_shownQuery; // the query of the chart last built
};
