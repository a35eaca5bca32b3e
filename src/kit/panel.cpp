#include "kit/panel.h"

#include <QHBoxLayout>
#include <QPainter>

Panel::Panel(QWidget* child, const QColor& background, QWidget* parent)
    : QWidget(parent)
    , m_background(background)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    if (child) {
        // Full width, so that wrapped text gets the height it needs; vertically centred.
        layout->addWidget(child, 1);
    }
}

void Panel::setBackground(const QColor& color)
{
    m_background = color;
    update();
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(rect(), 5, 5);
}
