#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariant>

// The decoder the picture views hand to the device page's picture store: the bytes of a
// JPEG file as a QImage in a QVariant, or an invalid value when they do not decode.
// Safe on any thread; a picture that would need more than kPictureAllocationLimitMb
// megabytes of memory is refused.
inline constexpr int kPictureAllocationLimitMb = 64;
QVariant decodeJpegPicture(const QByteArray& bytes);

// The picture a store gives back (a null image for anything else).
inline QImage storedImage(const QVariant& picture)
{
    return picture.value<QImage>();
}
