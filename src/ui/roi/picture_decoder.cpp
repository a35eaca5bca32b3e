#include "ui/roi/picture_decoder.h"

QVariant decodeJpegPicture(const QByteArray& bytes)
{
    QImage image = QImage::fromData(bytes, "JPG");
    if (image.isNull()) {
        return {};
    }
    return QVariant::fromValue(std::move(image));
}
