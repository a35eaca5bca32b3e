#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <future>
#include <optional>

// Reads a picture file with the format its suffix names (so that no other image plugin
// has to be loaded to guess it), through the one picture decoder (kit/picture_decoder.h).
// Safe on any thread; a null image when it cannot be read.
QImage readPicture(const QString& path);

// A picture file decoded on a worker thread from construction on, so that a page can be
// built while its pictures are still being read. The pixmap is made on the UI thread the
// first time it is asked for (waiting for the decode if it has not finished).
class PendingPicture {
public:
    PendingPicture() = default;
    explicit PendingPicture(const QString& path);
    PendingPicture(PendingPicture&&) noexcept = default;
    PendingPicture& operator=(PendingPicture&&) noexcept = default;
    ~PendingPicture();

    const QPixmap& pixmap();

private:
    std::future<QImage> m_image;
    std::optional<QPixmap> m_pixmap;
};
