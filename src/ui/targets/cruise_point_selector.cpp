#include "ui/targets/cruise_point_selector.h"

CruisePointSelector::CruisePointSelector(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
{
}
CruisePointSelector::~CruisePointSelector() = default;
void CruisePointSelector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
}
void CruisePointSelector::setValue(CruiseSelectionValue value)
{
    m_inputs.value = value;
}
void CruisePointSelector::setMotorIds(QList<int> motorIds)
{
    m_inputs.motorIds = std::move(motorIds);
}
CruiseSelectionValue CruisePointSelector::shown() const
{
    return {};
}
QCoro::Task<> CruisePointSelector::refresh()
{
    co_return;
}
QCoro::Task<> CruisePointSelector::executeMove()
{
    co_return;
}
QWidget* CruisePointSelector::move()
{
    return nullptr;
}
QCoro::Task<> CruisePointSelector::loadPaths()
{
    co_return;
}
void CruisePointSelector::render()
{
}
void CruisePointSelector::report(CruiseSelectionValue)
{
}

QWidget* createHistoryCruisePointSelector(const DeviceScope& scope, QWidget* parent)
{
    return new CruisePointSelector(scope, {}, parent);
}
std::function<void(bool)> pictureAfterCruiseMove(const DeviceScope&, CruiseTimings)
{
    return [](bool) {};
}
