#pragma once

#include "core/csv_save_result.h"
#include "ui/projects/logic/point_telemetry_rules.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// Why a point CSV download did not start (checked in this order).
enum class PointDownloadProblem { loading, noMetric, noData };
std::optional<PointDownloadProblem> checkPointDownload(
    bool loading, const std::optional<QString>& metric, const PointSeries& series);

// Writes what is shown (a copy taken before the first wait) into the save directory's
// folder of the project (its id checked as one path component), named
// "<project>_<metric>_<yyyy-MM-dd>.csv" and numbered when taken. Never throws: an unsafe
// project id is a failed result like any write failure.
QCoro::Task<CsvSaveResult> downloadPointCsv(
    QString saveDirectory, QString projectId, QString projectName, QString metric, PointSeries series, QDateTime now);
