#include "ui/targets/init_720_dialog.h"

QList<QString> init720Directions()
{
    return {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"), QStringLiteral("Down"),
        QStringLiteral("LeftUp"), QStringLiteral("LeftDown"), QStringLiteral("RightUp"), QStringLiteral("RightDown")};
}

Init720Dialog::Init720Dialog(QWidget* page, DeviceScope scope, Config config)
    : QWidget(page)
    , m_page(page)
    , m_scope(std::move(scope))
    , m_config(std::move(config))
{
}
WyCalculateRefTargets720View Init720Dialog::buildRequest(
    const QList<Target>&, const Init720Inputs&, std::int64_t, std::int64_t, std::int64_t)
{
    return {};
}
void Init720Dialog::dismiss()
{
}
QCoro::Task<> Init720Dialog::start()
{
    co_return;
}
Init720Dialog* Init720Dialog::open(QWidget* page, const DeviceScope& scope, Config config)
{
    return new Init720Dialog(page, scope, std::move(config));
}
void Init720Dialog::renderCruise()
{
}
void Init720Dialog::renderBusy()
{
}

Init720Dialog* showInitializeDialog(QWidget* page, const DeviceScope& scope, TargetManagerFamily family,
    std::shared_ptr<Init720Inputs> inputs, QList<Target> targets, std::optional<CruiseSelectionValue> filters,
    CruiseTimings timings)
{
    if (filters && inputs) {
        inputs->path = filters->path;
        inputs->point = filters->point;
    }
    return Init720Dialog::open(page, scope, {family, std::move(inputs), std::move(targets), timings});
}
