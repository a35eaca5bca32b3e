/*
 * Converts and checks the values of the calibration tab in plain functions that depend on their
 * arguments and a fixed model list. The two read functions answer nullopt for input they do not
 * accept, which finishStart turns into its rejection signals.
 */
#include "ui/targets/logic/factory_tab_rules.h"

#include <QDateTime>

#include <cmath>

namespace factorytab {

QString formatNumber(const QString& text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return text;
    const QString before = text.left(dot);
    // Only the digits up to a second dot are kept: "1.50.7" gives the fraction "50" and the result
    // "1.5".
    const QString after = text.mid(dot + 1).section(QLatin1Char('.'), 0, 0);
    bool whole = false;
    const qlonglong fraction = after.toLongLong(&whole, 10);
    if (whole && fraction == 0)
        return before;
    QString trimmed = after;
    while (trimmed.endsWith(QLatin1Char('0')))
        trimmed.chop(1);
    return before + QLatin1Char('.') + trimmed;
}

QString distanceText(double metres)
{
    // The value is rounded to three digits before trimming: 12.3456 becomes "12.346", 2.5 becomes
    // "2.500" and then "2.5".
    return formatNumber(QString::number(metres, 'f', 3));
}

std::optional<double> readDistance(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The finite check is needed for NaN, which would pass both range comparisons.
    if (!ok || !std::isfinite(value) || value < 0.01 || value > 1500)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> readFocalLength(const QString& text)
{
    bool ok = false;
    // The whole text must be an integer, so "50.0" is refused.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < 1 || value > 1000)
        return std::nullopt;
    return value;
}

bool needsRefill(const std::optional<FactoryCalibration>& remembered, const FactoryCalibration& current)
{
    return !remembered || remembered->cameraId != current.cameraId
        || remembered->actualMeasureDistance != current.actualMeasureDistance
        || remembered->focalLength != current.focalLength;
}

const QStringList& targetModels()
{
    // The first entry doubles as the fallback of shownTargetModel, so the order matters.
    static const QStringList models = {QStringLiteral("CB-K1"), QStringLiteral("CB-K2"), QStringLiteral("CB-K3")};
    return models;
}

QString shownTargetModel(const QString& targetModel)
{
    return targetModels().contains(targetModel) ? targetModel : targetModels().first();
}

bool modelAllowsCalibration(const QString& model)
{
    return !model.isEmpty() && model != QLatin1String("Undefined");
}

QString historyLine(std::int64_t tsMs, bool success)
{
    return QDateTime::fromMSecsSinceEpoch(tsMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ')
        + (success ? QStringLiteral("✓") : QStringLiteral("x"));
}

} // namespace factorytab
