#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The kit's own line icons, drawn in one colour.
enum class KitIcon {
    chevronRight,
    back,
    check,
    globe,
    translate,
    info,
    close,
    minimize,
    maximize,
    restore,
    dropDown,
    wifi1,
    wifi2,
    wifi3,
    wifiOff,
    projects,
    devices,
    dataCenter,
    person,
    web,
    email,
    search,
};

// The icon at `size` logical pixels for the device pixel ratio `dpr`.
QPixmap kitIconPixmap(KitIcon icon, const QColor& color, int size, qreal dpr = 1.0);
QIcon kitIcon(KitIcon icon, const QColor& color, int size = 24);

// A 24 by 24 SVG drawing in one colour: `svgBody` is the drawing's inner elements with
// "C" standing for the colour. It must outlive the program (a string literal): drawn
// pixmaps are cached under its address.
QPixmap kitSvgPixmap(const char* svgBody, const QColor& color, int size, qreal dpr = 1.0);
QIcon kitSvgIcon(const char* svgBody, const QColor& color, int size = 24);
