/*
 * Creates chart views from the separately loaded chart module and ties their colours to the theme.
 * The module's location is one shared object, so a path set here applies to the loads that follow.
 */
#include "kit/chart_canvas.h"

#include "core/client_module.h"
#include "core/log.h"
#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QWidget>

namespace {

ClientModuleLocation& location()
{
    static ClientModuleLocation where(QStringLiteral(WY_CHART_MODULE_FILE));
    return where;
}

} // namespace

QString chartModulePath()
{
    return location().path();
}

void setChartModulePath(const QString& absolutePath)
{
    location().setPath(absolutePath);
}

ChartModuleView* createChartCanvas(ChartModuleView::Events events, QWidget* parent, QString* error)
{
    QString why;
    auto* module = loadClientModuleAs<ChartModule>(chartModulePath(), QStringLiteral("chart"), &why);
    if (!module) {
        *error = why;
        errorLog(QStringLiteral("The chart cannot be shown: ") + *error);
        return nullptr;
    }
    ChartModuleView* canvas = module->createView(std::move(events), parent);
    // The lambda reads the theme's colours anew on each run. It holds the bare canvas pointer, so
    // it must not run after the canvas is destroyed.
    KitResources::followStyle(canvas->widget(), [canvas] {
        canvas->setColors(
            kitColor(KitColor::chartBackground), kitColor(KitColor::chartGrid), kitColor(KitColor::chartAxisLine));
    });
    return canvas;
}
