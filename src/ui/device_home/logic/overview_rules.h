#pragma once

#include "model/measurement_metric_group.h"
#include "model/target.h"
#include "model/target_manager_family.h"
#include "model/wy_device_attribute.h"
#include "state/measurement_chart_state.h"
#include "ui/device_home/logic/data_view_input.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The rules of the overview tab and of the target-manager dispatch.

// The rows the chart shows for the chart holder's state at `nowMs`, newest first: for
// displacement the live points of the query's target within the live window (or the
// history rows); for the other types the live environment records within the window
// (or the history rows) in which every series of the metric group holds a number, and
// every "°C" series a number above -273.
DataRows displacementRows(const MeasurementChartState& state, qint64 nowMs);
DataRows environmentRows(const MeasurementChartState& state, MeasurementMetricGroup group, qint64 nowMs);

// The data view's input for the chart holder's state: rows, mode, title, series and
// the refresh action (clearing the live displacement or the live environment rows).
DataViewInput overviewChartInput(const MeasurementChartState& state, qint64 nowMs, std::function<void()> clearChartData,
    std::function<void()> clearEnvChartData);

// The measurement button reads "Measurement" only for a known idle device, "Stop"
// otherwise (no attributes included).
bool measurementButtonStarts(const std::optional<WyDeviceAttribute>& attributes);

// Synchronising needs the device on the local network (a base address).
bool canSynchronize(const QString& baseUrl);

// The query that selects the first target of the list, from the query the tab opened
// with; none when that query already has a target or there is no target with an id.
std::optional<ChartQueryData1> firstTargetQuery(const ChartQueryData1& openingQuery, const QList<Target>& targets);

// Whether the target manager warns about the model: empty, or missing from the table.
bool warnsAboutModel(const QString& model);
