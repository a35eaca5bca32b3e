/*
 * Reads JPEG bytes through an in-memory buffer and returns an invalid QVariant, never a null
 * image, when reading fails.
 */
#include "ui/roi/picture_decoder.h"

#include <QBuffer>
#include <QImageReader>

QVariant decodeJpegPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "JPG");
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return QVariant::fromValue(std::move(image));
}
