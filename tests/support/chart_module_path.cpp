// The test programs live below the build folder, the chart module in it.
#include "kit/chart_canvas.h"

namespace {

const bool kModulePathSet = [] {
    setChartModulePath(QStringLiteral(WY_CHART_MODULE_PATH));
    return true;
}();

} // namespace
