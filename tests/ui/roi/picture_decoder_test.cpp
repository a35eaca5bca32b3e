// The views' picture decoder: JPEG bytes as a picture, within a bound on what decoding
// may allocate.
#include "ui/roi/picture_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>

namespace {

QByteArray jpegOf(const QColor& color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

} // namespace

TEST(PictureDecoderTest, DecodesAPictureButNotOneThatWouldTakeTooMuchMemory)
{
    const QImage normal = storedImage(decodeJpegPicture(jpegOf(Qt::blue)));
    EXPECT_EQ(normal.size(), QSize(64, 48));

    // The same few bytes with a header claiming 5000 x 5000 pixels (100 MB to decode).
    QByteArray bomb = jpegOf(Qt::red);
    const qsizetype frame = bomb.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    for (int at : {5, 7}) { // height, then width, big-endian
        bomb[frame + at] = char(0x13);
        bomb[frame + at + 1] = char(0x88);
    }
    EXPECT_FALSE(decodeJpegPicture(bomb).isValid());
    EXPECT_FALSE(decodeJpegPicture(QByteArray("not a picture")).isValid());
}
