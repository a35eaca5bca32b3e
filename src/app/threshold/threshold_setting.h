#pragma once

#include "app/threshold/threshold_setting_controller.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;

// The threshold table: a header row ("Metric", "Alert Value", "Alarm Value", "Critical
// Value", the three coloured orange, red and purple) and one row per metric of the given
// list that has inputs in the controller: its label and three centred inputs with the
// hint "mm". Typing goes to the controller; a reload of the controller refills the inputs.
class ThresholdSetting : public QWidget {
    Q_OBJECT

public:
    ThresholdSetting(
        ThresholdSettingController* controller, std::vector<ThresholdMetric> metrics, QWidget* parent = nullptr);

    // Shows the rows of another subset of the controller's metrics.
    void setMetrics(std::vector<ThresholdMetric> metrics);
    // The input of a shown row, or null.
    QLineEdit* inputFor(const QString& code, ThresholdLevel level) const;

private:
    void rebuild();
    void refill();

    QPointer<ThresholdSettingController> m_controller;
    std::vector<ThresholdMetric> m_metrics;
    QGridLayout* m_grid = nullptr;
    QLabel* m_headers[4] = {};
    struct Row {
        QString code;
        QLineEdit* inputs[3] = {};
    };
    std::vector<Row> m_rows;
    std::vector<QWidget*> m_rowWidgets;
};
