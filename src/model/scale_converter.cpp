#include "model/scale_converter.h"

namespace {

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
    const QString code = model.toUpper();
    if (code == QLatin1String("M4R8Q") || code == QLatin1String("M4F8Q") || code == QLatin1String("J4R8Q")) {
        return QSizeF(2560.0, 1440.0);
    }
    return QSizeF(3840.0, 2160.0);
}

void ScaleConverter::updateForModel(const std::optional<QString>& model)
{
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
