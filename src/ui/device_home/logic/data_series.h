#pragma once

#include "model/measurement_metric_group.h"
#include "ui/device_home/logic/data_view_input.h"

// The title and series the overview hands the data view for each kind of chart,
// labelled in the active language.
struct SeriesSet {
    QString title;
    QList<Field> series;
};

SeriesSet displacementSeries();
SeriesSet metricGroupSeries(MeasurementMetricGroup group);
