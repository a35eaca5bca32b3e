/*
 * Turns finger and wheel input over a zoomable picture into panning, zooming, and selecting,
 * moving or resizing ROI rectangles. start() picks the action by what lies under the finger and
 * stores its baseline, update() applies movement against that baseline, and end() reports the
 * result and clears it. Pointer positions arrive in view coordinates and pass through toPicture()
 * before they are compared with rectangles. That mapping relies on m_shown, which must be
 * recomputed after a change of view, picture, zoom or offset.
 */
#include "ui/roi/logic/roi_gesture.h"

#include <QSize>

#include <algorithm>
#include <cmath>

namespace {

// A rectangle holds its left and top edges, not its right and bottom ones.
bool holds(const QRectF& rect, const QPointF& p)
{
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

} // namespace

RoiGesture::RoiGesture()
    : RoiGesture(Limits {})
{
}

RoiGesture::RoiGesture(Limits limits)
    : m_limits(limits)
{
}

void RoiGesture::setViewSize(const QSizeF& size)
{
    m_view = size;
    recomputeShown();
}

void RoiGesture::setPictureSize(const std::optional<QSizeF>& size)
{
    m_picture = size && !size->isEmpty() ? size : std::nullopt;
    recomputeShown();
}

void RoiGesture::setEntries(const QList<RoiEntry>& entries)
{
    // The selection is left alone, even if its id is not in the new list; setSelection() changes
    // it separately.
    m_entries = entries;
}

void RoiGesture::setSelection(const std::optional<QString>& id, const std::optional<QRectF>& rect)
{
    m_selectedId = id;
    m_selectedRect = rect;
}

void RoiGesture::resetZoom()
{
    m_zoom = 1.0;
    m_offset = {};
    recomputeShown();
}

double RoiGesture::hold(double value, double low, double high)
{
    // When the range is inverted the lower bound wins, a case std::clamp does not allow. Callers
    // rely on this when a minimum size exceeds the room available.
    if (low > high || value < low)
        return low;
    return value > high ? high : value;
}

QRectF RoiGesture::fitRect(const QSizeF& picture, const QSizeF& area, double zoom, const QPointF& offset)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    double fittedWidth = 0;
    double fittedHeight = 0;
    // The side that limits the fit fills the area and the other follows the aspect ratio. A
    // 200x100 picture in a 100x100 area at zoom 1 becomes 100x50, with its top at 25.
    if (picture.width() / picture.height() > area.width() / area.height()) {
        fittedWidth = zoom * area.width();
        fittedHeight = zoom * area.width() * picture.height() / picture.width();
    } else {
        fittedHeight = zoom * area.height();
        fittedWidth = zoom * area.height() * picture.width() / picture.height();
    }
    return {(area.width() - fittedWidth) / 2 + offset.x(), (area.height() - fittedHeight) / 2 + offset.y(), fittedWidth,
        fittedHeight};
}

QRectF RoiGesture::boundsStep(const QRectF& rect, const QSizeF& picture, double minWidth, double minHeight)
{
    // The size is settled before the position, since the furthest allowed left and top depend on
    // it. In a picture 640 wide, a rectangle 100 wide at left 600 moves back to 540 and keeps its
    // width.
    const double width = hold(rect.width(), minWidth, picture.width());
    const double height = hold(rect.height(), minHeight, picture.height());
    const double left = hold(rect.left(), 0, picture.width() - width);
    const double top = hold(rect.top(), 0, picture.height() - height);
    return {left, top, width, height};
}

QSize RoiGesture::tileGrid(int cameras)
{
    // Five cameras give 3 columns and 2 rows, ten give 3 columns and 4 rows. Zero gives 1 column
    // and 0 rows, so the division below never has a zero divisor.
    const int columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(std::max(cameras, 0)))), 1, 3);
    const int rows = (std::max(cameras, 0) + columns - 1) / columns;
    return {columns, rows};
}

std::optional<QPointF> RoiGesture::toPicture(const QPointF& point) const
{
    if (!m_picture || m_shown.isEmpty() || !holds(m_shown, point))
        return std::nullopt;
    return QPointF((point.x() - m_shown.left()) / m_shown.width() * space().width(),
        (point.y() - m_shown.top()) / m_shown.height() * space().height());
}

void RoiGesture::recomputeShown()
{
    // Without a picture the old rectangle stays in place, so m_picture has to be checked before
    // m_shown is used.
    if (m_picture)
        m_shown = fitRect(*m_picture, m_view, m_zoom, m_offset);
}

void RoiGesture::pan(const QPointF& movement)
{
    if (!m_picture)
        return;
    const QRectF fitted = fitRect(*m_picture, m_view, m_zoom, {});
    // The offset may reach half of what overhangs the view: 300 wide in a view of 200 allows 50
    // either way. A picture that fits has limit 0 and is centred again.
    const double limitX = std::max(0.0, (fitted.width() - m_view.width()) / 2);
    const double limitY = std::max(0.0, (fitted.height() - m_view.height()) / 2);
    const QPointF moved = m_offset + movement;
    m_offset = {hold(moved.x(), -limitX, limitX), hold(moved.y(), -limitY, limitY)};
    recomputeShown();
}

void RoiGesture::applyRect(const QRectF& rect)
{
    // The rectangle is held twice, in the selection and in its entry, and both must be written to
    // stay equal.
    m_selectedRect = rect;
    for (RoiEntry& entry : m_entries) {
        if (m_selectedId && entry.id == *m_selectedId)
            entry.rect = rect;
    }
}

RoiGesture::Outcome RoiGesture::start(int fingers, const QPointF& focal)
{
    Outcome outcome;
    m_lastFocal = focal;
    if (fingers >= 2) {
        m_pinchZoom = m_zoom;
        m_pinchOffset = m_offset;
        m_pinchFocal = focal;
        return outcome;
    }
    if (!m_showROIs)
        return outcome;
    const std::optional<QPointF> p = toPicture(focal);
    if (!p)
        return outcome;
    if (m_selectedRect) {
        const QRectF& selected = *m_selectedRect;
        // The resize handle is a square reaching outwards from the bottom right corner. With a
        // corner at (100, 80) and a zone of 20 it covers x 100 to 120 and y 80 to 100.
        const bool inCorner = p->x() >= selected.right() && p->x() <= selected.right() + m_limits.cornerZone
            && p->y() >= selected.bottom() && p->y() <= selected.bottom() + m_limits.cornerZone;
        if (inCorner) {
            m_resizing = true;
            m_anchor = *p;
            return outcome;
        }
        if (holds(selected, *p)) {
            m_anchor = *p;
            m_startCorner = selected.topLeft();
            return outcome;
        }
    }
    // Searching from the back lets the later entry win where rectangles overlap. The current
    // selection was tried above, so it keeps the finger even beneath another entry.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (holds(it->rect, *p)) {
            m_selectedId = it->id;
            m_selectedRect = it->rect;
            m_anchor = *p;
            m_startCorner = it->rect.topLeft();
            outcome.targetSelected = it->id;
            return outcome;
        }
    }
    m_selectedId.reset();
    m_selectedRect.reset();
    // A null string that is set reports a deselection, whereas an unset value means this press did
    // not change the selection.
    outcome.targetSelected = QString();
    return outcome;
}

void RoiGesture::update(int fingers, const QPointF& focal, double scale)
{
    const QPointF movement = focal - m_lastFocal;
    m_lastFocal = focal;
    if (fingers > 1) {
        if (!m_picture)
            return;
        // The scale counts from the start of the pinch, not from the last update: a starting zoom
        // of 2 and a scale of 1.5 give 3, within the limits.
        double zoom = std::max(m_limits.minZoom, m_pinchZoom * scale);
        if (m_limits.maxZoom)
            zoom = std::min(zoom, *m_limits.maxZoom);
        m_offset = m_pinchOffset + (focal - m_pinchFocal) - (m_pinchFocal - m_pinchOffset) * (zoom / m_pinchZoom - 1);
        m_zoom = zoom;
        recomputeShown();
        return;
    }
    if (!m_showROIs) {
        pan(movement);
        return;
    }
    const std::optional<QPointF> p = toPicture(focal);
    if (!p)
        return;
    if (m_selectedRect && m_resizing && m_anchor) {
        const QRectF& selected = *m_selectedRect;
        const double right
            = hold(selected.right() + (p->x() - m_anchor->x()), selected.left() + m_limits.minWidth, space().width());
        const double bottom
            = hold(selected.bottom() + (p->y() - m_anchor->y()), selected.top() + m_limits.minHeight, space().height());
        // This matters when the minimum size does not fit beside the left edge. With left 635,
        // minimum 20 and width 640, the right edge becomes 655 and the rectangle is shifted to
        // left 620.
        applyRect(boundsStep(
            QRectF(selected.topLeft(), QPointF(right, bottom)), space(), m_limits.minWidth, m_limits.minHeight));
        // Resizing adds each step to the current edges, so the anchor must follow the finger or
        // movement would be counted twice.
        m_anchor = *p;
    } else if (m_selectedRect && m_anchor && m_startCorner) {
        // Moving is measured from the start corner and a fixed anchor: corner 10, anchor 30 and
        // finger at 50 give left 30.
        const QRectF moved(*m_startCorner + (*p - *m_anchor), m_selectedRect->size());
        applyRect(boundsStep(moved, space(), m_limits.minWidth, m_limits.minHeight));
    } else {
        pan(movement);
    }
}

RoiGesture::Outcome RoiGesture::end(int fingersStillDown)
{
    Outcome outcome;
    m_pinchZoom = 1.0;
    m_pinchOffset = {};
    m_pinchFocal = {};
    if (!m_showROIs || fingersStillDown >= 2) {
        m_anchor.reset();
        return outcome;
    }
    // Set even when the press moved nothing; the selected id and rectangle are then reported
    // unchanged.
    outcome.entriesChanged = true;
    if (m_calibrationMode) {
        outcome.calibrationRect = m_selectedRect;
    } else if (m_selectedId && m_selectedRect) {
        outcome.movedId = m_selectedId;
        outcome.movedRect = m_selectedRect;
    }
    m_anchor.reset();
    m_startCorner.reset();
    m_resizing = false;
    return outcome;
}

void RoiGesture::wheel(const QPointF& focal, double factor)
{
    // A wheel step is a two-finger pinch whose focal point stays still. end() is not used to close
    // it, because that could report a move and drop the anchor of a drag.
    start(2, focal);
    update(2, focal, factor);
    m_pinchZoom = 1.0;
    m_pinchOffset = {};
    m_pinchFocal = {};
}
