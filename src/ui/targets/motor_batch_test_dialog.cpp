#include "ui/targets/motor_batch_test_dialog.h"

MotorBatchDebugDialog::MotorBatchDebugDialog(QWidget* page, DeviceScope scope, Config config)
    : QWidget(page)
    , m_page(page)
    , m_scope(std::move(scope))
    , m_config(std::move(config))
    , m_filters(m_config.filters)
{
}
MotorBatchDebugDialog* MotorBatchDebugDialog::open(QWidget* page, const DeviceScope& scope, Config config)
{
    return new MotorBatchDebugDialog(page, scope, std::move(config));
}
QList<Target> MotorBatchDebugDialog::filteredTargets() const
{
    return m_config.targets;
}
void MotorBatchDebugDialog::choosePath(std::optional<std::int64_t>)
{
}
void MotorBatchDebugDialog::choosePoint(std::optional<std::int64_t>)
{
}
void MotorBatchDebugDialog::setRow(const QString&, bool)
{
}
void MotorBatchDebugDialog::setAll(bool)
{
}
void MotorBatchDebugDialog::test()
{
}
QCoro::Task<> MotorBatchDebugDialog::answer(Answer)
{
    co_return;
}
void MotorBatchDebugDialog::dismiss()
{
}
void MotorBatchDebugDialog::render()
{
}
void MotorBatchDebugDialog::renderRows()
{
}

MotorBatchDebugDialog* showJ3BatchDebugDialog(QWidget* page, const DeviceScope& scope, QList<Target> targets,
    QList<int> motorIds, CruiseSelectionValue filters, CruiseTimings timings)
{
    MotorBatchDebugDialog::Config c;
    c.targets = std::move(targets);
    c.motorIds = std::move(motorIds);
    c.filters = filters;
    c.timings = timings;
    return MotorBatchDebugDialog::open(page, scope, std::move(c));
}
MotorBatchDebugDialog* showJ4BatchDebugDialog(
    QWidget* page, const DeviceScope& scope, QList<Target> targets, std::function<void(QStringList)> testAction)
{
    MotorBatchDebugDialog::Config c;
    c.family = TargetManagerFamily::motorisedTwoCameras;
    c.targets = std::move(targets);
    c.testAction = std::move(testAction);
    return MotorBatchDebugDialog::open(page, scope, std::move(c));
}
