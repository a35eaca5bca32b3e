#pragma once

#include <QString>

class QColor;
class QFrame;
class QWidget;

// The style sheets that several pages set on their widgets, by what they do. A colour goes
// in as a role's value (KitColor or KitStyle); these only lay it out.

// A colour as a style sheet value that keeps its alpha: rgba(r,g,b,a), with a from 0 to 1
// scaled by `alphaScale`.
QString kitCssColor(const QColor& color, double alphaScale = 1.0);

// Text in `color`.
QString kitTextColorStyle(const QColor& color);
// Text and border in one colour: an outlined button in a state colour.
QString kitOutlineColorStyle(const QColor& color);
// A borderless text button in `color` (edit, remove).
QString kitFlatButtonStyle(const QColor& color);
// A plain fill: a divider line, a dot.
QString kitFillStyle(const QColor& color);
// A fill with rounded corners: a swatch, an icon tile, a status mark.
QString kitRoundedFillStyle(const QColor& color, int radius);
// A framed box: the widgets `selector` names ("#card", "QFrame#card") get the fill, a
// one-pixel edge and rounded corners.
QString kitFrameStyle(const QString& selector, const QColor& fill, const QColor& edge, int radius);
// A framed box named `name`, styled as kitFrameStyle says.
QFrame* kitFramedBox(QWidget* parent, const QString& name, const QColor& fill, const QColor& edge, int radius);
// A round tool button over a camera picture: a dark translucent disc, light text
// (kitOverlayButtonStyle keeps a button in it across theme changes).
QString kitPictureButtonStyle(int radius);
// A tool button that opens a menu without the menu's arrow.
QString kitNoMenuArrowStyle();
// The widget and all below it draw no background of their own.
QString kitClearBackgroundStyle();
