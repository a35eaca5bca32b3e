#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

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
};
