#pragma once

#include "model/cruise_filter.h"
#include "model/target.h"
#include "ui/roi/logic/roi_painter.h"

#include <QList>

#include <cstdint>

// The boxes drawn over a camera's picture: one per target of the camera (on motorised
// models only those that pass the cruise filter), labelled with the target id, in the
// 640 by 480 picture space; a target seen from another cruise point than the chosen one
// is drawn at its transition ROI, else at the default square (245, 165)-(395, 315).
QList<RoiEntry> targetBoxes(
    const QList<Target>& targets, std::int64_t cameraId, bool rotatable, const CruiseChoice& choice);
