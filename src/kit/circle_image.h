#pragma once

#include "kit/kit_colors.h"
#include "kit/pending_picture.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A picture file read with the format its suffix names (see readPicture).
QPixmap loadPicture(const QString& path);

// A circular picture in a white ring: a white circle of the outer size with a soft
// shadow, and inside it, inset by the ring width, the picture cropped to a circle.
class CircleImage : public QWidget {
    Q_OBJECT
public:
    // `picture` is an image file or resource path, read on a worker thread until the first
    // paint needs it; `shadow` defaults to the circle shadow role.
    CircleImage(const QString& picture, int diameter, const QColor& shadow = kitColor(KitColor::circleShadow),
        int ringWidth = 3, QWidget* parent = nullptr);

    void setShadowColor(const QColor& color);
    int diameter() const { return m_diameter; }
    bool hasPicture() { return !m_picture.pixmap().isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QColor m_shadow;
    PendingPicture m_picture;
    int m_ring;
};
