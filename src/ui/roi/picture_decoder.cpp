#include "ui/roi/picture_decoder.h"

#include "core/input_limits.h"

#include <QBuffer>
#include <QImageReader>

QVariant decodeJpegPicture(const QByteArray& bytes)
{
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source, "JPG");
    // A few bytes can claim a picture of any size: refuse what would take more memory to
    // decode than any camera picture needs.
    reader.setAllocationLimit(inputlimits::kPictureAllocationMB);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return QVariant::fromValue(std::move(image));
}
