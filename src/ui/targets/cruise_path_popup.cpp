#include "ui/targets/cruise_path_popup.h"

#include "kit/kit_bottom_sheet.h"

ViewPathPopup::ViewPathPopup(DeviceScope scope, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_inputs(std::move(inputs))
{
}
ViewPathPopup::~ViewPathPopup() = default;
QCoro::Task<> ViewPathPopup::loadData()
{
    co_return;
}
QCoro::Task<> ViewPathPopup::createPath()
{
    co_return;
}
QCoro::Task<> ViewPathPopup::addPoint(std::int64_t)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::addFallbackPath(FallbackForRef)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::switchPath(std::int64_t, bool)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::swapPathOrder(std::int64_t, std::int64_t, std::optional<std::int64_t>)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::deletePath(std::int64_t)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::deletePoint(std::int64_t, std::int64_t)
{
    co_return;
}
QCoro::Task<> ViewPathPopup::executeMoveToPoint(CruisePoint)
{
    co_return;
}
QWidget* ViewPathPopup::showFallbackForDialog(std::int64_t, std::function<void(std::optional<FallbackForRef>)>)
{
    return nullptr;
}
QWidget* ViewPathPopup::showDeletePathDialog(std::int64_t)
{
    return nullptr;
}
QWidget* ViewPathPopup::showDeletePointDialog(std::int64_t, std::int64_t)
{
    return nullptr;
}
QWidget* ViewPathPopup::moveToPoint(std::int64_t, CruisePoint)
{
    return nullptr;
}
void ViewPathPopup::rebuild()
{
}

KitBottomSheet* showCruisePathPopup(QWidget* anchor, const DeviceScope& scope, ViewPathPopup::Inputs inputs)
{
    return KitBottomSheet::open(anchor, new ViewPathPopup(scope, std::move(inputs)), 0.85);
}
