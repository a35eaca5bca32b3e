/*
 * Paints a round picture in layers: a soft shadow, a backdrop circle, then the picture clipped to
 * a smaller circle so that the backdrop shows as a ring. The widget has a fixed size with room for
 * the shadow on each side. The picture is fetched at paint time, and the circle stays plain when
 * there is none.
 */
#include "kit/circle_image.h"

#include "kit/kit_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
constexpr int kShadowBlur = 3;
}

QPixmap loadPicture(const QString& path)
{
    return QPixmap::fromImage(readPicture(path));
}

CircleImage::CircleImage(const QString& picture, int diameter, const QColor& shadow, int ringWidth, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_shadow(shadow)
    , m_picture(picture)
    , m_ring(ringWidth)
{
    setFixedSize(sizeHint());
}

void CircleImage::setShadowColor(const QColor& color)
{
    m_shadow = color;
    update();
}

QSize CircleImage::sizeHint() const
{
    return {m_diameter + 2 * kShadowBlur, m_diameter + 2 * kShadowBlur};
}

void CircleImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(kShadowBlur, kShadowBlur, m_diameter, m_diameter);
    // Shadow: a ring fading out over the blur radius.
    QRadialGradient glow(outer.center(), m_diameter / 2.0 + kShadowBlur);
    // The shadow colour is solid up to the edge of the circle and fades over the blur. For a
    // diameter of 40 that is 20 / 23, so the fade starts at about 0.87 of the gradient radius.
    const qreal inner = (m_diameter / 2.0) / (m_diameter / 2.0 + kShadowBlur);
    QColor transparent = m_shadow;
    transparent.setAlpha(0);
    glow.setColorAt(0, m_shadow);
    glow.setColorAt(inner, m_shadow);
    glow.setColorAt(1, transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(outer.adjusted(-kShadowBlur, -kShadowBlur, kShadowBlur, kShadowBlur));
    p.setBrush(kitColor(KitColor::circleBackdrop));
    p.drawEllipse(outer);
    const QPixmap& picture = m_picture.pixmap();
    // A picture that could not be had leaves just the shadow and the backdrop circle.
    if (picture.isNull()) {
        return;
    }
    const QRectF pictureRect = outer.adjusted(m_ring, m_ring, -m_ring, -m_ring);
    QPainterPath clip;
    clip.addEllipse(pictureRect);
    p.setClipPath(clip);
    // Scaled to cover the circle.
    const QSizeF size = QSizeF(picture.size()).scaled(pictureRect.size(), Qt::KeepAspectRatioByExpanding);
    // Centres the scaled picture, so the overhang is cut evenly. With a picture circle of 34, a
    // 200 x 100 picture becomes 68 x 34 and loses 17 on the left and on the right.
    const QRectF target(pictureRect.center().x() - size.width() / 2, pictureRect.center().y() - size.height() / 2,
        size.width(), size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawPixmap(target, picture, QRectF(picture.rect()));
}
