#pragma once

#include "app/device_page/target_choice.h"
#include "ui/device_home/logic/chart_query_row_model.h"

#include <QWidget>

#include <functional>

class FlowLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The controls under a device's chart: chart type, metric group or target, live window
// or history range (preset or custom), filter, interval and maximum row count. It shows
// the query it is given and hands every change on at once through updateChartQuery.
class ChartQueryRow : public QWidget {
    Q_OBJECT
public:
    // Opens a target picker; `picked` gets the confirmed id (not called on cancel).
    using TargetPicker = TargetChoicePicker;
    // Asks for a day (between the bounds) and then a time of day; `picked` is not called
    // when either step is cancelled.
    using TimePicker = std::function<void(QWidget* anchor, const QDateTime& initial, const QDate& first,
        const QDate& last, std::function<void(QDate, QTime)> picked)>;

    explicit ChartQueryRow(
        QString deviceId, QWidget* parent = nullptr, ChartQueryRowModel model = ChartQueryRowModel());

    void setQuery(const ChartQueryData1& query);
    const ChartQueryData1& query() const { return m_query; }
    void setTargets(const QList<TargetChoice>& targets) { m_targets = targets; }
    void setTargetPicker(TargetPicker picker) { m_targetPicker = std::move(picker); }
    void setTimePicker(TimePicker picker) { m_timePicker = std::move(picker); }

    // For tests and automation: the controls by what they do.
    QComboBox* chartTypeBox() const { return m_type; }
    QComboBox* metricGroupBox() const { return m_group; }
    QPushButton* targetBox() const { return m_target; }
    QPushButton* startField() const { return m_start; }
    QPushButton* endField() const { return m_end; }
    QLineEdit* maxDataField() const { return m_maxData; }
    QList<QPushButton*> realtimeTags() const { return m_realtimeTags; }
    QList<QPushButton*> historyTags() const { return m_historyTags; }
    QList<QPushButton*> filterTags() const { return m_filterTags; }
    QList<QPushButton*> intervalTags() const { return m_intervalTags; }

signals:
    void updateChartQuery(const ChartQueryData1& query, const QString& deviceId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void render();
    void apply(const ChartQueryEdit& edit);
    void pickTime(bool start);

    QString m_deviceId;
    ChartQueryRowModel m_model;
    ChartQueryData1 m_query;
    QList<TargetChoice> m_targets;
    TargetPicker m_targetPicker;
    TimePicker m_timePicker;

    QLabel* m_typeLabel;
    QComboBox* m_type;
    QWidget* m_groupRow;
    QLabel* m_groupLabel;
    QComboBox* m_group;
    QWidget* m_targetRow;
    QLabel* m_targetLabel;
    QPushButton* m_target;
    QLabel* m_realtimeLabel;
    QLabel* m_historyLabel;
    QList<QPushButton*> m_realtimeTags;
    QList<QPushButton*> m_historyTags;
    QWidget* m_timeRow;
    QPushButton* m_start;
    QPushButton* m_end;
    QLabel* m_aggregationLabel;
    QLabel* m_filterLabel;
    QList<QPushButton*> m_filterTags;
    QWidget* m_intervalRow;
    QLabel* m_intervalLabel;
    QList<QPushButton*> m_intervalTags;
    QLabel* m_maxDataLabel;
    QLineEdit* m_maxData;
};
