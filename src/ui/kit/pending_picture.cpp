#include "ui/kit/pending_picture.h"

#include <QFileInfo>
#include <QImageReader>

QImage readPicture(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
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
