#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>

// A place on a floor plan in percent of the plan's width and height, from its top-left
// corner (0 to 100). A mark that was never placed sits at 10, 10.
struct MarkPosition {
    double x = 10.0;
    double y = 10.0;

    bool operator==(const MarkPosition&) const = default;
};

// How a floor plan sits in the box that shows it, and where its marks go. Every view of
// a plan (the project's plan with its marks, the device binding, the monitoring point
// editor) places marks through this one class:
//  - the plan's natural size is the stored picture size; a missing size or one below 1
//    takes the box's;
//  - it is scaled to fit (the smaller of the two ratios; 1 when either size is not above
//    0) and centred;
//  - a mark is a 24-pixel circle whose top-left corner lies at
//    left + w × x / 100 + 12, top + h × y / 100 + 12 (w and h the shown plan size);
//  - its name label is centred at left + w × x / 100 + 24 with its top at
//    top + h × y / 100 + 36, just below the circle.
class FloorPlanGeometry {
public:
    static constexpr double kMarkSize = 24.0;
    static constexpr double kMarkOffset = 12.0;

    FloorPlanGeometry() = default;
    static FloorPlanGeometry fit(
        QSizeF box, std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight);

    double scale() const { return m_scale; }
    // Where the plan is drawn: left, top and its shown width and height.
    QRectF planRect() const { return m_plan; }
    bool hasArea() const { return m_plan.width() > 0 && m_plan.height() > 0; }

    QPointF markTopLeft(MarkPosition at) const;
    QRectF markRect(MarkPosition at) const;
    // The label's horizontal centre and its top.
    QPointF labelAnchor(MarkPosition at) const;

    // The place a tap at `point` puts a mark: (point − left − 12) × 100 / w and the like
    // for y, each within 0..100 and rounded to two decimals. Nothing without a plan area.
    std::optional<MarkPosition> tapToPercent(QPointF point) const;
    // The place after a drag of `delta` pixels: x + dx × 100 / w and the like, each
    // within 0..100. Nothing without a plan area.
    std::optional<MarkPosition> moved(MarkPosition from, QPointF delta) const;
    // The distance between two places in shown pixels.
    double shownDistance(MarkPosition a, MarkPosition b) const;

private:
    double m_scale = 1.0;
    QRectF m_plan;
};
