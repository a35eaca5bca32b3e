/*
 * Turns small SVG fragments into tinted pixmaps and icons. The KitIcon functions look up a
 * fragment with svgBody() and hand it to the kitSvg functions, which also take a caller's own
 * fragment. kitSvgPixmap() asks QPixmapCache first and calls drawSvg() only on a miss, and
 * kitSvgIcon() collects its pixmaps in a QIcon. Fragments are cached by address, so each must keep
 * its address and content while the program runs, as string literals do.
 */
#include "kit/kit_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

namespace {

// 24 by 24 drawings; "C" stands for the colour.
const char* svgBody(KitIcon icon)
{
    // There is no default case, so a compiler can warn when a KitIcon value is added without a
    // drawing.
    switch (icon) {
    case KitIcon::chevronRight:
        return R"(<path d="M9 5l7 7-7 7" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case KitIcon::back:
        return R"(<path d="M15 5l-7 7 7 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case KitIcon::check:
        return R"(<path d="M4.5 12.5l5 5 10-11" fill="none" stroke="C" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>)";
    case KitIcon::globe:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/><path d="M3 12h18M4.5 7.5h15M4.5 16.5h15"/></g>)";
    case KitIcon::translate:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M3 5h10M8 3v2M5 5c1 4 4 7 7 8M11 5c-1 4-4 7-7 9"/><path d="M13 21l4-10 4 10M14.5 17.5h5"/></g>)";
    case KitIcon::info:
        return R"(<g fill="none" stroke="C" stroke-width="1.9"><circle cx="12" cy="12" r="9"/><path d="M12 11v6" stroke-linecap="round"/></g><circle cx="12" cy="7.6" r="1.3" fill="C"/>)";
    case KitIcon::close:
        return R"(<path d="M6 6l12 12M18 6L6 18" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
    case KitIcon::minimize:
        return R"(<path d="M6 12.5h12" stroke="C" stroke-width="1.6" stroke-linecap="round"/>)";
    case KitIcon::maximize:
        return R"(<rect x="6" y="6" width="12" height="12" rx="1" fill="none" stroke="C" stroke-width="1.6"/>)";
    case KitIcon::restore:
        return R"(<g fill="none" stroke="C" stroke-width="1.6"><rect x="5" y="9" width="10" height="10" rx="1"/><path d="M9 9V6h10v10h-4"/></g>)";
    case KitIcon::dropDown:
        return R"(<path d="M7 10l5 5 5-5z" fill="C"/>)";
    case KitIcon::wifi1:
        return R"(<circle cx="12" cy="18.5" r="2" fill="C"/>)";
    case KitIcon::wifi2:
        return R"(<circle cx="12" cy="18.5" r="2" fill="C"/><path d="M7.8 14.3a6 6 0 0 1 8.4 0" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
    case KitIcon::wifi3:
        return R"(<circle cx="12" cy="18.5" r="2" fill="C"/><g fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"><path d="M7.8 14.3a6 6 0 0 1 8.4 0"/><path d="M4.6 11a10.5 10.5 0 0 1 14.8 0"/><path d="M1.6 7.8a15 15 0 0 1 20.8 0"/></g>)";
    case KitIcon::wifiOff:
        return R"(<circle cx="12" cy="18.5" r="2" fill="C"/><g fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"><path d="M7.8 14.3a6 6 0 0 1 8.4 0"/><path d="M4.6 11a10.5 10.5 0 0 1 14.8 0"/><path d="M1.6 7.8a15 15 0 0 1 20.8 0"/><path d="M3 3l18 18"/></g>)";
    case KitIcon::projects:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M3 7h7l2 2h9v10H3z"/><path d="M3 7V5h6l2 2"/></g>)";
    case KitIcon::devices:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="6" width="14" height="11" rx="2"/><circle cx="10" cy="11.5" r="3"/><path d="M17 10l4-2v8l-4-2"/></g>)";
    case KitIcon::dataCenter:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M4 20h16"/><path d="M6 16v-4M10 16V7M14 16v-6M18 16V4"/></g>)";
    case KitIcon::person:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="8" r="4"/><path d="M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7" stroke-linecap="round"/></g>)";
    case KitIcon::web:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="9"/><path d="M12 3c-3 3-3 15 0 18M12 3c3 3 3 15 0 18M3.5 9h17M3.5 15h17"/></g>)";
    case KitIcon::email:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6l8.5 7 8.5-7"/></g>)";
    case KitIcon::search:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/></g>)";
    }
    return "";
}

QPixmap drawSvg(const char* svgBody, const QColor& color, int size, qreal dpr)
{
    QString body = QString::fromLatin1(svgBody);
    // The quotes are part of the search, so only whole attribute values are replaced and a capital
    // C inside path data would stay. For pure red, stroke="C" becomes stroke="#ff0000".
    body.replace(QStringLiteral("\"C\""), QStringLiteral("\"%1\"").arg(color.name(QColor::HexRgb)));
    // HexRgb leaves out the alpha, so it is applied as the opacity of the whole drawing: an alpha
    // of 51 out of 255 gives 0.2. The body is inserted last, so that a percent sign and digit in
    // it cannot be taken for a placeholder.
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                                       "opacity=\"%1\">%2</svg>")
                            .arg(color.alphaF())
                            .arg(body);
    QSvgRenderer renderer(svg.toUtf8());
    // Size 24 at a ratio of 1.5 gives 36 physical pixels. The minimum of 1 keeps the pixmap valid
    // for the painter when the size is 0.
    const int px = qMax(1, qRound(size * dpr));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    // The painter has to release the pixmap before the pixmap is changed and returned.
    p.end();
    // Set after painting, so that the drawing above works in the pixmap's own pixels. From here
    // on, 36 pixels at a ratio of 1.5 count as 24 when the pixmap is placed.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

// The key holds everything that changes the pixels: fragment, colour with alpha, size and ratio.
// The fragment counts by address, not by text, so equal texts at two addresses are drawn twice,
// and a buffer refilled with another drawing would still find the earlier picture.
QPixmap kitSvgPixmap(const char* svgBody, const QColor& color, int size, qreal dpr)
{
    // Views ask for the same few icons again on every paint and every language or state
    // change: each is drawn once and kept in the pixmap cache.
    const QString key = QStringLiteral("kit-svg:%1:%2:%3:%4")
                            .arg(reinterpret_cast<quintptr>(svgBody), 0, 16)
                            .arg(color.rgba(), 0, 16)
                            .arg(size)
                            .arg(dpr);
    QPixmap pixmap;
    // The cache is limited in size and may have dropped an entry, so a miss can also happen for an
    // icon drawn before; it is simply drawn again.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawSvg(svgBody, color, size, dpr);
        // The result of the insertion is not needed: if the cache refuses the pixmap, the caller
        // still gets the one just drawn.
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QIcon kitSvgIcon(const char* svgBody, const QColor& color, int size)
{
    // Drawn once for the screen's pixel ratio (and at 1 where that differs).
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the icon is drawn at ratio 1 only.
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    QIcon out;
    out.addPixmap(kitSvgPixmap(svgBody, color, size, dpr));
    // For size 24 at a ratio of 1.25 the icon holds pixmaps of 30 and 24 pixels; at a ratio of 1
    // the second would repeat the first.
    if (dpr != 1.0) {
        out.addPixmap(kitSvgPixmap(svgBody, color, size, 1.0));
    }
    return out;
}

// svgBody() returns string literals, whose fixed addresses make repeated calls with the same
// arguments share one cache entry.
QPixmap kitIconPixmap(KitIcon icon, const QColor& color, int size, qreal dpr)
{
    return kitSvgPixmap(svgBody(icon), color, size, dpr);
}

// There is no ratio parameter here, unlike in kitIconPixmap(): kitSvgIcon() takes it from the
// primary screen.
QIcon kitIcon(KitIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
