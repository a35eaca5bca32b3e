/*
 * Decides whether a point export can start and writes the export as a CSV file. The two steps are
 * separate: the download does not repeat the check, so a caller that wants the refusal reasons
 * runs the check first. The download settles the project's folder before it builds any text.
 */
#include "ui/projects/logic/point_csv_download.h"

#include "core/telemetry_csv.h"
#include "ui/projects/logic/data_center_model.h"

std::optional<PointDownloadProblem> checkPointDownload(
    bool loading, const std::optional<QString>& metric, const PointSeries& series)
{
    if (loading) {
        return PointDownloadProblem::loading;
    }
    if (!metric || metric->isEmpty()) {
        return PointDownloadProblem::noMetric;
    }
    // One point with values is enough. Points whose lists are empty count like an empty series and
    // end in noData.
    for (const auto& [id, points] : series) {
        if (!points.empty()) {
            return std::nullopt;
        }
    }
    return PointDownloadProblem::noData;
}

QCoro::Task<CsvSaveResult> downloadPointCsv(
    QString saveDirectory, QString projectId, QString projectName, QString metric, PointSeries series, QDateTime now)
{
    QString folder;
    try {
        folder = dataCenterFolder(saveDirectory, projectId);
    } catch (const std::exception& e) {
        co_return CsvSaveResult {false, QStringLiteral("保存失败: ") + QString::fromUtf8(e.what())};
    }
    CsvSaveRequest request;
    request.directory = folder;
    request.name = projectName;
    request.metric = metric;
    request.date = now;
    request.csvText = buildTelemetryCsv(CsvBuildRequest {pointCsvRows(series, metric)});
    QCoro::Task<CsvSaveResult> saving = saveTelemetryCsv(std::move(request));
    const CsvSaveResult result = co_await std::move(saving);
    co_return result;
}
