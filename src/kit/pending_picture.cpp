#include "kit/pending_picture.h"

#include "kit/picture_decoder.h"

QImage readPicture(const QString& path)
{
    QImage image = decodePictureFile(path);
    // Pictures with transparency become pixmaps in this format: converting here keeps that
    // work off the thread that makes the pixmap.
    if (image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

PendingPicture::PendingPicture(const QString& path)
{
    try {
        m_image = std::async(std::launch::async, readPicture, path);
    } catch (const std::system_error&) {
        // No thread to spare: read it here.
        m_pixmap = QPixmap::fromImage(readPicture(path));
    }
}

// A decode still running is waited for (by the future), never left to a dead owner.
PendingPicture::~PendingPicture() = default;

const QPixmap& PendingPicture::pixmap()
{
    if (!m_pixmap) {
        m_pixmap = m_image.valid() ? QPixmap::fromImage(m_image.get()) : QPixmap();
    }
    return *m_pixmap;
}
