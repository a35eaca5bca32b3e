#pragma once

#include <QSizePolicy>

class QLabel;
class QWidget;

namespace kit {

// `content` at most `maxWidth` wide, centred in a row with `margin` on every side; it grows
// to that width and takes `vertical` as its vertical size policy.
QWidget* centredColumn(
    QWidget* content, int maxWidth, int margin = 16, QSizePolicy::Policy vertical = QSizePolicy::Preferred);

// A section title: an empty label in the bold body font.
QLabel* sectionTitle(QWidget* parent);
// A marked section title: a short bar in the brand colour before an empty 15 px
// bold label in the text colour, which `*title` receives; returns the row of both.
QWidget* sectionTitle(QLabel** title, QWidget* parent);

} // namespace kit
