/*
 * Scales rectangles from view coordinates to device-picture pixels, as reals or as an integer ROI.
 * The scale is the given size divided by the fixed view size, per axis. One process-wide
 * resolution, set directly or from a model name, is held here for callers to query; the scaling
 * functions use only the size passed to them.
 */
#include "model/scale_converter.h"

#include <cmath>
#include <limits>

namespace {

// Returns a reference to the single shared value, so setDeviceResolution can assign through it.
QSizeF& resolution()
{
    static QSizeF size(3840.0, 2160.0);
    return size;
}

} // namespace

QSizeF ScaleConverter::deviceResolution()
{
    return resolution();
}

void ScaleConverter::setDeviceResolution(const QSizeF& size)
{
    resolution() = size;
}

QSizeF ScaleConverter::resolutionForModel(const QString& model)
{
    // Upper-casing makes the match ignore case, so "m4r8q" gives 2560 x 1440.
    const QString code = model.toUpper();
    if (code == QLatin1String("M4R8Q") || code == QLatin1String("M4F8Q") || code == QLatin1String("J4R8Q")) {
        return QSizeF(2560.0, 1440.0);
    }
    return QSizeF(3840.0, 2160.0);
}

void ScaleConverter::updateForModel(const std::optional<QString>& model)
{
    // Without a model name the current resolution stays; a non-empty unknown name sets 3840 x
    // 2160.
    if (model && !model->isEmpty()) {
        setDeviceResolution(resolutionForModel(*model));
    }
}

QRectF ScaleConverter::scaleRectToOriginal(const QRectF& rect, const QSizeF& size)
{
    const double sx = size.width() / kViewWidth;
    const double sy = size.height() / kViewHeight;
    const double left = rect.left() * sx;
    const double top = rect.top() * sy;
    const double right = rect.right() * sx;
    const double bottom = rect.bottom() * sy;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::int64_t ScaleConverter::truncateToPixels(double value)
{
    // Must come first: NaN fails both range comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    const double t = std::trunc(value);
    // 2^63 as a double; every double below it (and at or above -2^63) fits.
    constexpr double kTwoPow63 = 9223372036854775808.0;
    // The bounds differ on purpose: 2^63 is one above the largest int64 and must be clamped, while
    // -2^63 is exactly the smallest and fits. Infinities are clamped here too.
    if (t >= kTwoPow63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (t < -kTwoPow63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(t);
}

ROI ScaleConverter::scaleRectToOriginalROI(const QRectF& rect, const QSizeF& size)
{
    const double sx = size.width() / kViewWidth;
    const double sy = size.height() / kViewHeight;
    ROI roi;
    roi.x = truncateToPixels(rect.left() * sx);
    roi.y = truncateToPixels(rect.top() * sy);
    // The size is scaled from the real edges and truncated once, not taken from truncated edges.
    // At scale 2, edges 10.4 and 20.5 give x = 20 and width = 20 (from 20.2), where truncated
    // edges 20 and 41 would give 21.
    roi.width = truncateToPixels((rect.right() - rect.left()) * sx);
    roi.height = truncateToPixels((rect.bottom() - rect.top()) * sy);
    roi.factorX = 1;
    roi.factorY = 1;
    return roi;
}
