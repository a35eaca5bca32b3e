#include "ui/targets/path_point_sheet.h"

#include "kit/kit_bottom_sheet.h"

PathPointSheet::PathPointSheet(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
{
}
PathPointSheet::~PathPointSheet() = default;
QCoro::Task<> PathPointSheet::fetch()
{
    co_return;
}
QCoro::Task<> PathPointSheet::deletePath(std::int64_t)
{
    co_return;
}
QCoro::Task<> PathPointSheet::deletePoint(std::int64_t, std::int64_t)
{
    co_return;
}
QCoro::Task<> PathPointSheet::moveToPoint(CruisePoint)
{
    co_return;
}
void PathPointSheet::render()
{
}

KitBottomSheet* showPathPointSheet(QWidget* anchor, const DeviceScope& scope, PathPointSheet::Inputs inputs)
{
    return KitBottomSheet::open(anchor, new PathPointSheet(scope, std::move(inputs)), 0.85);
}
