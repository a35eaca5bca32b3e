#pragma once

// Pictures as bytes for the decoder's readers: real JPEG files, and small ones whose
// header claims far more pixels than they hold (header only; the test links Qt Gui).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace testsupport {

// A grey JPEG of that size: large ones are cheap to make, and no colour is converted
// (libjpeg's colour conversion on a test's main thread leaves thread-local state that
// LeakSanitizer's scan at exit trips over).
inline QByteArray jpegOf(QSize size)
{
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 30);
    return bytes;
}

// The JPEG with its frame header changed to claim `width` x `height` pixels (an empty
// array when it has no baseline frame header).
inline QByteArray jpegClaiming(QByteArray jpeg, int width, int height)
{
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0 || frame + 9 > jpeg.size()) {
        return {};
    }
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace testsupport
