#pragma once

#include "model/roi.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

// Converts rectangles between the 640 by 480 view space, in which every view draws
// and edits ROIs, and device pixels. The device picture size is one value for the
// whole process; the connection manager sets it from the device model each time it
// reads the device's attributes.
class ScaleConverter {
public:
    static constexpr double kViewWidth = 640.0;
    static constexpr double kViewHeight = 480.0;

    static QSizeF deviceResolution();
    static void setDeviceResolution(const QSizeF& size);

    // 2560 by 1440 for M4R8Q, M4F8Q and J4R8Q (any case), 3840 by 2160 for any other
    // model; no model (or an empty one) leaves the size unchanged.
    static void updateForModel(const std::optional<QString>& model);
    static QSizeF resolutionForModel(const QString& model);

    // Left and right times width / 640, top and bottom times height / 480; reals,
    // nothing rounded.
    static QRectF scaleRectToOriginal(const QRectF& rect, const QSizeF& size);

    // The ROI of a view rectangle: x = left * (width / 640), y = top * (height / 480),
    // width = (right - left) * (width / 640), height = (bottom - top) * (height / 480),
    // each truncated toward zero (saturating at the 64-bit range, NaN giving 0);
    // both factors 1.
    static ROI scaleRectToOriginalROI(const QRectF& rect, const QSizeF& size);

    // A real truncated toward zero into the 64-bit range: beyond it the nearest end,
    // NaN 0. The conversions of view rectangles into device pixels use it.
    static std::int64_t truncateToPixels(double value);
};
