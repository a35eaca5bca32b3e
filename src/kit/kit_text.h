#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kit {

// A label of the given pixel size, weight and colour.
QLabel* textLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent = nullptr);

// The widget's text in `color` (window, edit and button text).
void setTextColor(QWidget* widget, const QColor& color);

// `base` scaled by `factor`, whether it is sized in points or in pixels (the application
// font is sized in pixels, and then reads -1 as its point size).
QFont scaledFont(const QFont& base, double factor);

} // namespace kit
