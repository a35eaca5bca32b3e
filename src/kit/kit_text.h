#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace kit {

// A label of the given pixel size, weight and colour.
QLabel* textLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent = nullptr);

// The widget's text in `color` (window, edit and button text).
void setTextColor(QWidget* widget, const QColor& color);

} // namespace kit
