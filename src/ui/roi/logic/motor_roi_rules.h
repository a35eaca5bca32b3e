#pragma once

#include "model/cruise_filter.h"
#include "model/roi.h"
#include "model/target.h"
#include "ui/roi/logic/roi_painter.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

// The plain rules of the ROI selectors of the motorised families: which targets each
// shows for the page's cruise selection, how an entry is drawn (a transition target at
// its transition ROI, labelled "'" and its id), which camera the two-camera selector
// follows, and what the end of a drag sends.
namespace motorroi {

// The view rectangle of a transition target without a transition ROI.
inline const QRectF kDefaultTransitionRect {QPointF(245, 165), QPointF(395, 315)};

// Single-camera family: nothing without both a path and a point; otherwise the targets
// of the path at the point or whose transition relation holds the point. Cameras play
// no part.
bool j3Shows(const Target& target, const CruiseChoice& choice);
// Two-camera family: every target without a path; with one, the path's targets, and
// with a point only those at the point or whose transition relation holds it.
bool j4Passes(const Target& target, const CruiseChoice& choice);

// A target is drawn through its transition relation when a point is chosen and the
// target's own point differs from it.
bool drawnAsTransition(const Target& target, const CruiseChoice& choice);
// The entry of a shown target: its `roi` with its id as label, or for a transition
// target its `traRoi` (the default rectangle without one) labelled "'" and the id.
RoiEntry entryOf(const Target& target, const CruiseChoice& choice);

// The entries of the single-camera selector, in the targets' order.
QList<RoiEntry> j3Entries(const QList<Target>& targets, const CruiseChoice& choice);
// The entries of the two-camera selector for the shown camera, in the targets' order.
QList<RoiEntry> j4Entries(const QList<Target>& targets, const CruiseChoice& choice, std::int64_t shownCamera);

// The camera the two-camera selector must switch to: the camera of the selected target
// when it passes the filter and lies on another camera than the shown one.
std::optional<std::int64_t> j4FollowCamera(const QList<Target>& targets, const std::optional<QString>& selectedId,
    const CruiseChoice& choice, std::int64_t shownCamera);

// A view rectangle as a transition ROI in device pixels (edges truncated, factors 1).
ROI traRoiFromRect(const QRectF& rect);

// What the end of a one-finger gesture outside calibration mode sends for the selected
// id and rectangle.
struct GestureEnd {
    enum class Kind { none, roiMoved, targetUpdated } kind = Kind::none;
    // roiMoved: the id and rectangle; targetUpdated: the target with its new `traRoi`.
    QString targetId {};
    QRectF rect {};
    std::optional<Target> updated {};
};
// The id is looked up among all targets; unknown → nothing. No point chosen, or the
// target's own point → a ROI move; otherwise the transition ROI is updated.
GestureEnd gestureEnd(
    const QList<Target>& targets, const QString& selectedId, const QRectF& selectedRect, const CruiseChoice& choice);

// The camera ids the two-camera selector offers: 0 up to the model's camera count − 1
// (the empty model, one camera, when none is known).
QList<std::int64_t> cameraIdsForModel(const QString& model);

} // namespace motorroi
