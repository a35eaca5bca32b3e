/*
 * Paints a checkable button as a switch and leaves clicks, keys and the checked state to
 * QAbstractButton. Captions and colours are read from the kit's resources at each use, so the
 * follow callback only has to ask for a new layout and a repaint.
 */
#include "kit/kit_switch.h"

#include "kit/kit_colors.h"
#include "kit/kit_resources.h"

#include <QFontMetrics>
#include <QPainter>

KitSwitch::KitSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    KitResources::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QString KitSwitch::caption() const
{
    return isChecked() ? KitResources::texts().switchOn : KitResources::texts().switchOff;
}

QSize KitSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    // Both captions are measured, so toggling does not change the hint. A 20 px caption gives 56;
    // a 10 px one falls back to 52.
    const int text = qMax(
        fm.horizontalAdvance(KitResources::texts().switchOn), fm.horizontalAdvance(KitResources::texts().switchOff));
    return {qMax(52, text + 36), 28};
}

void KitSwitch::paintEvent(QPaintEvent*)
{
    const KitStyle& s = KitResources::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? s.primary : kitColor(KitColor::switchTrackOff);
    if (!isEnabled()) {
        fill.setAlpha(110);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const qreal d = track.height() - 4;
    // At a height of 28 the track is 26 high and the thumb 22 across, with 2 px around it.
    const QRectF thumb(isChecked() ? track.right() - d - 2 : track.left() + 2, track.top() + 2, d, d);
    p.setBrush(kitColor(KitColor::switchThumb));
    p.drawEllipse(thumb);
    p.setPen(kitColor(KitColor::onAccent));
    // The caption gets the side that the thumb leaves free, 6 px from the track's end and 2 px
    // from the thumb.
    const QRectF textArea = isChecked()
        ? QRectF(track.left() + 6, track.top(), thumb.left() - track.left() - 8, track.height())
        : QRectF(thumb.right() + 2, track.top(), track.right() - thumb.right() - 8, track.height());
    p.drawText(textArea, Qt::AlignCenter, caption());
    if (hasFocus()) {
        p.setPen(QPen(s.primary, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The focus ring uses the one-pixel margin that the track leaves inside the widget.
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius, radius);
    }
}
