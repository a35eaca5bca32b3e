/*
 * Turns one camera's targets into labelled boxes: it filters first, then picks each rectangle, the
 * target's own ROI or a substitute when another cruise point is chosen.
 */
#include "ui/roi/logic/target_boxes.h"

QList<RoiEntry> targetBoxes(
    const QList<Target>& targets, std::int64_t cameraId, bool rotatable, const CruiseChoice& choice)
{
    static const QRectF kDefaultSquare(QPointF(245, 165), QPointF(395, 315));
    QList<RoiEntry> boxes;
    for (const Target& t : targets) {
        if (t.cameraId != cameraId || (rotatable && !passesCruiseFilter(t, choice))) {
            continue;
        }
        QRectF rect = roi2rect(t.roi);
        // Without a chosen point each target keeps its own ROI.
        if (choice.point && t.cruisingPoint != choice.point) {
            rect = t.traRoi ? roi2rect(*t.traRoi) : kDefaultSquare;
        }
        boxes.append(RoiEntry {rect, t.targetId, t.targetId});
    }
    return boxes;
}
