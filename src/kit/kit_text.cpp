/*
 * Sets text size through a widget's font and text colour through its palette, without style
 * sheets.
 */
#include "kit/kit_text.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace kit {

QLabel* textLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Starting from the widget's own palette leaves its other colour roles as they are.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    widget->setPalette(pal);
}

QFont scaledFont(const QFont& base, double factor)
{
    QFont f = base;
    // Only the unit that the font was set in is positive, so that one is scaled. 13 px by 1.5
    // rounds to 20, and the floor of 1 keeps the pixel size valid.
    if (base.pixelSize() > 0) {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
    } else if (base.pointSizeF() > 0) {
        f.setPointSizeF(base.pointSizeF() * factor);
    }
    return f;
}

} // namespace kit
