#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariant>

// The decoder the picture views hand to the device page's picture store: the bytes of a
// JPEG file as a QImage in a QVariant, or an invalid value when they do not decode or
// decoding them would allocate more than inputlimits::kPictureAllocationMB.
// Safe on any thread.
QVariant decodeJpegPicture(const QByteArray& bytes);

// The picture a store gives back (a null image for anything else).
inline QImage storedImage(const QVariant& picture)
{
    return picture.value<QImage>();
}
