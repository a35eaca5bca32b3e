#pragma once

#include <QString>

// The format of the time labels of a chart whose time axis spans `spanMs` with
// `tickCount` labels: "HH:mm" while the labels are a minute or more apart, with seconds
// when they are closer, and with milliseconds when they are less than a second apart,
// so that neighbouring labels never read the same.
QString chartTimeFormat(double spanMs, int tickCount);

// A time (milliseconds since the epoch, local time) in that format.
QString chartTimeLabel(double timeMs, const QString& format);
