#pragma once

#include "kit/chart_module.h"

#include <QString>

class QObject;
class QWidget;

// The time charts of the pages come from the chart module (chart_module.h), loaded by
// absolute path with the first chart and kept for the rest of the run.

// The chart module's absolute path: beside the executable unless set (tests).
QString chartModulePath();
void setChartModulePath(const QString& absolutePath);

// A new time chart under `parent` in the theme's chart colours (following a change of
// theme); null with the reason in `error` when the chart module is missing or cannot be
// loaded (the reason is also logged).
ChartModuleView* createChartCanvas(ChartModuleView::Events events, QWidget* parent, QString* error);
