#pragma once

#include "ui/roi/logic/roi_painter.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// The touch, mouse, wheel and pinch handling of the ROI selectors as a plain state
// machine: select a ROI, move it, resize it from its corner zone, zoom and pan the
// picture. Views report every gesture's start, movements and end with the number of
// fingers and the focal point in their own units; the machine changes its copy of the
// ROI entries and the selection at once and answers with what the view must send.
class RoiGesture {
public:
    struct Limits {
        double minWidth = 10;
        double minHeight = 10;
        double cornerZone = 30;
        double minZoom = 1.0;
        std::optional<double> maxZoom = 8.0; // none: no upper bound
    };

    // What a gesture's start or end asks the view to send.
    struct Outcome {
        // Start: a touch selected an entry (its id) or hit none (an empty id).
        std::optional<QString> targetSelected {};
        // End: the entries for the change callback (set at every one-finger end).
        bool entriesChanged = false;
        // End outside calibration mode, with a selected entry: the id and rectangle.
        std::optional<QString> movedId {};
        std::optional<QRectF> movedRect {};
        // End in calibration mode, with a selected rectangle.
        std::optional<QRectF> calibrationRect {};
    };

    RoiGesture();
    explicit RoiGesture(Limits limits);

    // Inputs of the view.
    void setViewSize(const QSizeF& size);
    // The shown camera's picture size; none while the camera has no picture.
    void setPictureSize(const std::optional<QSizeF>& size);
    // The space of the entries and of `toPicture` (the 640 by 480 view space over a
    // picture of any size); the picture's own size when none.
    void setCoordinateSpace(const std::optional<QSizeF>& space) { m_space = space; }
    void setEntries(const QList<RoiEntry>& entries);
    void setSelection(const std::optional<QString>& id, const std::optional<QRectF>& rect);
    void setShowROIs(bool show) { m_showROIs = show; }
    void setCalibrationMode(bool on) { m_calibrationMode = on; }
    // Zoom 1 and no offset (the zoom-reset button, a switch of view or camera).
    void resetZoom();

    Outcome start(int fingers, const QPointF& focal);
    void update(int fingers, const QPointF& focal, double scale = 1.0);
    Outcome end(int fingersStillDown = 0);
    // A wheel turn over the picture: zoom by `factor` about `focal` as a whole pinch.
    void wheel(const QPointF& focal, double factor);

    const QList<RoiEntry>& entries() const { return m_entries; }
    const std::optional<QString>& selectedId() const { return m_selectedId; }
    const std::optional<QRectF>& selectedRect() const { return m_selectedRect; }
    double zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    bool showROIs() const { return m_showROIs; }
    bool dragging() const { return m_anchor.has_value(); }
    // Where the picture is drawn in the view; the empty rectangle before any picture.
    QRectF shownRect() const { return m_shown; }
    // A view point as a picture point; none outside the shown rectangle (which holds
    // its left and top edges, not its right and bottom ones).
    std::optional<QPointF> toPicture(const QPointF& point) const;

    // The rectangle a w by h picture takes in an area at a zoom and pan offset.
    static QRectF fitRect(const QSizeF& picture, const QSizeF& area, double zoom, const QPointF& offset);
    // `value` held in [low, high]; when low exceeds high, low.
    static double hold(double value, double low, double high);
    // A rectangle held inside a w by h picture with at least the minimum size.
    static QRectF boundsStep(const QRectF& rect, const QSizeF& picture, double minWidth, double minHeight);
    // Columns and rows of the tiled view for n cameras.
    static QSize tileGrid(int cameras);

private:
    void recomputeShown();
    QSizeF space() const { return m_space.value_or(*m_picture); }
    void pan(const QPointF& movement);
    void applyRect(const QRectF& rect);

    Limits m_limits;
    QSizeF m_view;
    std::optional<QSizeF> m_picture;
    std::optional<QSizeF> m_space;
    QRectF m_shown;
    QList<RoiEntry> m_entries;
    std::optional<QString> m_selectedId;
    std::optional<QRectF> m_selectedRect;
    bool m_showROIs = true;
    bool m_calibrationMode = false;
    double m_zoom = 1.0;
    QPointF m_offset;
    // The running gesture.
    std::optional<QPointF> m_anchor;
    std::optional<QPointF> m_startCorner;
    bool m_resizing = false;
    QPointF m_lastFocal;
    // Pinch start values.
    double m_pinchZoom = 1.0;
    QPointF m_pinchOffset;
    QPointF m_pinchFocal;
};
