/*
 * Paints a scene into an in-memory image and returns it encoded as JPEG. The layers go from back
 * to front, so the marks lie over the deck and the piers. Nothing is random or kept between calls,
 * so the picture depends on the arguments alone.
 */
#include "sim_picture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace devicesim {

QByteArray simulatedPictureJpeg(int cameraId, const QList<QRectF>& marks, std::int64_t ts)
{
    QImage image(640, 480, QImage::Format_RGB32);
    // The light runs through one cycle a minute: a `ts` 15000 ms into a minute gives phase 0.25
    // and the largest shift, 20.
    const double phase = std::fmod(static_cast<double>(ts) / 60000.0, 1.0);
    const int shift = static_cast<int>(20 * std::sin(phase * 2 * M_PI));
    {
        // The inner block destroys the painter before the image is encoded, so that drawing has
        // finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 300);
        // With a shift between -20 and 20, the colour parts stay within 0 to 255 for camera ids 0
        // to 5.
        sky.setColorAt(0, QColor(90 + shift, 140 + shift, 200 - cameraId * 40));
        sky.setColorAt(1, QColor(190, 210, 230));
        painter.fillRect(QRectF(0, 0, 640, 300), sky);
        painter.fillRect(QRectF(0, 300, 640, 180), QColor(95 + cameraId * 30, 90, 80));
        // A bridge deck and its piers.
        painter.fillRect(QRectF(0, 250, 640, 24), QColor(120, 120, 125));
        for (int x = 60; x < 640; x += 160) {
            painter.fillRect(QRectF(x, 274, 26, 120), QColor(140, 140, 145));
        }
        for (const QRectF& rect : marks) {
            const QPointF centre = rect.center();
            // The lower limit keeps marks in tiny rectangles visible. A 30 by 60 rectangle gives
            // radius 10, with a white disc of 14 beneath and a white centre of 4.5.
            const double radius = std::max(4.0, std::min(rect.width(), rect.height()) / 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, radius * 1.4, radius * 1.4);
            painter.setBrush(Qt::black);
            painter.drawEllipse(centre, radius, radius);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, radius * 0.45, radius * 0.45);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return bytes;
}

} // namespace devicesim
