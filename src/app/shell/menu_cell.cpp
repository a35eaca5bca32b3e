/*
 * Paints one tab cell and reports clicks on it. Whether the cell is active is fixed at
 * construction and decides its size, cursor, icon and label size, so changing the active tab takes
 * new cells. Label and primary colour may be set at any time and just cause a repaint. The
 * painting and shownLabel both rest on labelFont and labelRoom, which keeps the drawn text and the
 * reported text the same.
 */
#include "app/shell/menu_cell.h"

#include "kit/kit_colors.h"
#include "kit/kit_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MenuCell::MenuCell(AppTab tab, bool active, QWidget* parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_active(active)
{
    const double t = active ? 1.0 : 0.0;
    // Rounded up to whole pixels: an inactive cell is 0.82 * 140 = 114.8, so 115 wide.
    setFixedSize(static_cast<int>(std::ceil(widthAt(t))), 42);
    setCursor(active ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QColor MenuCell::backgroundAt(double t, const QColor& primary)
{
    const QColor from = kitColor(KitColor::railCellBackground);
    // Linear blend of one channel: from 100 to 200 at t = 0.5 gives 150. At t = 0 the primary
    // colour has no effect, so inactive cells look the same whatever setPrimary was given.
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), primary.red()), mix(from.green(), primary.green()), mix(from.blue(), primary.blue()),
        mix(from.alpha(), primary.alpha()));
}

void MenuCell::setLabel(const QString& label)
{
    m_label = label;
    setToolTip(label);
    update();
}

void MenuCell::setPrimary(const QColor& color)
{
    m_primary = color;
    update();
}

int MenuCell::labelRoom() const
{
    // Must match the layout in paintEvent: 12 before the icon, 6 after it and 2 at the right. An
    // inactive cell has 115 - 12 - 18 - 6 - 2 = 77 pixels.
    return width() - 12 - iconSizeAt(m_active ? 1.0 : 0.0) - 6 - 2;
}

QFont MenuCell::labelFont() const
{
    // The label's size, made smaller (down to 11) where a language's wording is longer
    // than the cell; only what still does not fit is cut with an ellipsis.
    QFont f = font();
    const int room = labelRoom();
    for (int size = labelSizeAt(m_active ? 1.0 : 0.0); size >= 11; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(m_label) <= room) {
            break;
        }
    }
    return f;
}

QString MenuCell::shownLabel() const
{
    return QFontMetrics(labelFont()).elidedText(m_label, Qt::ElideRight, labelRoom());
}

void MenuCell::paintEvent(QPaintEvent*)
{
    const double t = m_active ? 1.0 : 0.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = 21;
    QPainterPath shape;
    shape.moveTo(r.topLeft());
    shape.lineTo(r.right() - radius, r.top());
    // Half circle from the top (90 degrees) clockwise to the bottom. Its diameter of 42 equals the
    // fixed height, so the right side is fully round; changing one means changing the other.
    shape.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -180);
    shape.lineTo(r.bottomLeft());
    shape.closeSubpath();
    p.fillPath(shape, backgroundAt(t, m_primary));
    QColor fg = kitColor(KitColor::railForeground);
    if (!m_active) {
        fg.setAlphaF(0.7);
    }
    const int icon = iconSizeAt(t);
    p.drawPixmap(QPointF(12, (height() - icon) / 2.0), kitIconPixmap(appTabIcon(m_tab), fg, icon, devicePixelRatioF()));
    p.setFont(labelFont());
    p.setPen(fg);
    const int left = 12 + icon + 6;
    p.drawText(QRect(left, 0, width() - left - 2, height()), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
}

void MenuCell::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps the mouse with this cell, so that the release arrives here.
    event->accept();
}

void MenuCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_active && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped(m_tab);
    }
}
