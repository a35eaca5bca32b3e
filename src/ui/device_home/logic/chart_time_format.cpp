/*
 * Picks a time label format from the gap between neighbouring labels and writes times in it.
 */
#include "ui/device_home/logic/chart_time_format.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

QString chartTimeFormat(double spanMs, int tickCount)
{
    // Six labels leave five gaps: 300000 ms / 5 = 60000, so "HH:mm". The lower bound of 1 prevents
    // division by zero for a single label.
    const double step = std::abs(spanMs) / std::max(1, tickCount - 1);
    if (step >= 60'000) {
        return QStringLiteral("HH:mm");
    }
    if (step >= 1'000) {
        return QStringLiteral("HH:mm:ss");
    }
    return QStringLiteral("HH:mm:ss.zzz");
}

QString chartTimeLabel(double timeMs, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(timeMs))).toString(format);
}
