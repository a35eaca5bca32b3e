/*
 * Converts between percent positions on a plan and pixels in the box that shows it. fit computes
 * the scale and the centred plan rectangle once, and the other methods work from that rectangle.
 * Positions stay in percent, so the same mark keeps its relative place when the box changes size.
 */
#include "ui/projects/logic/floor_plan_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

double percentWithin(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

// Scales up, rounds and scales back: 33.3333 becomes 3333 and then 33.33.
double twoDecimals(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

FloorPlanGeometry FloorPlanGeometry::fit(
    QSizeF box, std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight)
{
    const double width = imageWidth && *imageWidth >= 1 ? static_cast<double>(*imageWidth) : box.width();
    const double height = imageHeight && *imageHeight >= 1 ? static_cast<double>(*imageHeight) : box.height();
    FloorPlanGeometry g;
    // The smaller ratio keeps the whole plan visible. An 800 × 400 picture in a 400 × 300 box has
    // ratios 0.5 and 0.75, so it is shown at 400 × 200 with its top at 50.
    g.m_scale = width > 0 && height > 0 ? std::min(box.width() / width, box.height() / height) : 1.0;
    const double w = width * g.m_scale;
    const double h = height * g.m_scale;
    g.m_plan = QRectF((box.width() - w) / 2.0, (box.height() - h) / 2.0, w, h);
    return g;
}

QPointF FloorPlanGeometry::markTopLeft(MarkPosition at) const
{
    return QPointF(m_plan.left() + m_plan.width() * at.x / 100.0 + kMarkOffset,
        m_plan.top() + m_plan.height() * at.y / 100.0 + kMarkOffset);
}

QRectF FloorPlanGeometry::markRect(MarkPosition at) const
{
    return QRectF(markTopLeft(at), QSizeF(kMarkSize, kMarkSize));
}

QPointF FloorPlanGeometry::labelAnchor(MarkPosition at) const
{
    // Horizontally this is the circle's centre: offset 12 plus half of 24.
    return QPointF(m_plan.left() + m_plan.width() * at.x / 100.0 + kMarkSize,
        m_plan.top() + m_plan.height() * at.y / 100.0 + kMarkOffset + kMarkSize);
}

std::optional<MarkPosition> FloorPlanGeometry::tapToPercent(QPointF point) const
{
    if (!hasArea()) {
        return std::nullopt;
    }
    // Inverts markTopLeft: with left 0 and width 400, a tap at x 112 gives (112 − 0 − 12) × 100 /
    // 400 = 25, which markTopLeft maps back to 112.
    return MarkPosition {twoDecimals(percentWithin((point.x() - m_plan.left() - kMarkOffset) * 100.0 / m_plan.width())),
        twoDecimals(percentWithin((point.y() - m_plan.top() - kMarkOffset) * 100.0 / m_plan.height()))};
}

std::optional<MarkPosition> FloorPlanGeometry::moved(MarkPosition from, QPointF delta) const
{
    if (!hasArea()) {
        return std::nullopt;
    }
    return MarkPosition {percentWithin(from.x + delta.x() * 100.0 / m_plan.width()),
        percentWithin(from.y + delta.y() * 100.0 / m_plan.height())};
}

double FloorPlanGeometry::shownDistance(MarkPosition a, MarkPosition b) const
{
    const double dx = std::abs(a.x - b.x) * m_plan.width() / 100.0;
    const double dy = std::abs(a.y - b.y) * m_plan.height() / 100.0;
    return std::sqrt(dx * dx + dy * dy);
}
