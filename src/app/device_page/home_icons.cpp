/*
 * Holds the device page's icons as SVG fragments and has them rendered in a requested colour and
 * size. Both public functions take the same path: svgBody picks the fragment, and the kit turns it
 * into a pixmap or an icon. The fragments have no svg root element of their own and share a 24 by
 * 24 grid, so a new drawing must keep its strokes inside that square.
 */
#include "app/device_page/home_icons.h"

#include "kit/kit_icons.h"

namespace {

// 24 by 24 drawings; "C" stands for the colour.
const char* svgBody(HomeIcon icon)
{
    // The results are string literals, which live as long as the program, so the returned pointer
    // needs no owner. There is no default branch, which lets compilers warn about an enumerator
    // without a drawing.
    switch (icon) {
    case HomeIcon::pauseCircle:
        // Strokes spread half their width to each side: radius 9 with width 1.9 reaches 9.95 from
        // the centre, from 2.05 to 21.95, inside the grid.
        return R"(<g fill="none" stroke="C" stroke-width="1.9"><circle cx="12" cy="12" r="9"/><path d="M10 8.5v7M14 8.5v7" stroke-linecap="round"/></g>)";
    case HomeIcon::sync:
        // Each arc ends exactly at the corner of its arrow head, at (7, 16.9) and (17, 7.1).
        // Moving an arc means moving its head too.
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M19 12a7 7 0 0 1-12 4.9"/><path d="M5 12a7 7 0 0 1 12-4.9"/><path d="M17 3.5v3.6h-3.6"/><path d="M7 20.5v-3.6h3.6"/></g>)";
    case HomeIcon::flask:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"><path d="M9 3h6M10 3v6l-5.5 9.5A1.7 1.7 0 0 0 6 21h12a1.7 1.7 0 0 0 1.5-2.5L14 9V3"/><path d="M7.2 15h9.6"/></g>)";
    case HomeIcon::monitorHeart:
        // The pulse line starts and ends at y = 12, the middle of the screen frame, and swings to
        // 8 and 16.
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"><rect x="2.5" y="4" width="19" height="16" rx="2"/><path d="M5 12h3l2-4 3 8 2-4h4"/></g>)";
    case HomeIcon::buildCircle:
        return R"(<g fill="none" stroke="C" stroke-width="1.7" stroke-linejoin="round" stroke-linecap="round"><circle cx="12" cy="12" r="9.5"/><path d="M14.8 7.2a3 3 0 0 0-3.9 3.7l-3.6 3.6 1.9 1.9 3.6-3.6a3 3 0 0 0 3.7-3.9l-1.7 1.7-1.6-.3-.3-1.6z"/></g>)";
    case HomeIcon::signalBars1:
        // The three signal drawings have the same bars, standing on y = 20 (15 + 5, 10 + 10, 5 +
        // 15). Only the number of filled bars tells the levels apart, so a change of shape belongs
        // in all three.
        return R"(<g stroke="C" stroke-width="1.6" stroke-linejoin="round"><rect x="4" y="15" width="4" height="5" fill="C"/><rect x="10" y="10" width="4" height="10" fill="none"/><rect x="16" y="5" width="4" height="15" fill="none"/></g>)";
    case HomeIcon::signalBars2:
        return R"(<g stroke="C" stroke-width="1.6" stroke-linejoin="round"><rect x="4" y="15" width="4" height="5" fill="C"/><rect x="10" y="10" width="4" height="10" fill="C"/><rect x="16" y="5" width="4" height="15" fill="none"/></g>)";
    case HomeIcon::signalBars3:
        return R"(<g stroke="C" stroke-width="1.6" stroke-linejoin="round"><rect x="4" y="15" width="4" height="5" fill="C"/><rect x="10" y="10" width="4" height="10" fill="C"/><rect x="16" y="5" width="4" height="15" fill="C"/></g>)";
    case HomeIcon::link:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><path d="M10 7H7a5 5 0 0 0 0 10h3"/><path d="M14 7h3a5 5 0 0 1 0 10h-3"/><path d="M8 12h8"/></g>)";
    case HomeIcon::linkOff:
        // Not the plain link with a stroke over it: the middle bar is left out and the arcs are
        // shortened to make room for the slash.
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><path d="M9 7H7a5 5 0 0 0-1.8 9.7"/><path d="M15 7h2a5 5 0 0 1 2.4 9.4"/><path d="M10 17H9M15 17h-1"/><path d="M3 3l18 18"/></g>)";
    case HomeIcon::errorOutline:
        // The dot stands outside the group because it is filled, while the group is drawn with
        // outlines only.
        return R"(<g fill="none" stroke="C" stroke-width="1.9"><circle cx="12" cy="12" r="9"/><path d="M12 7v6" stroke-linecap="round"/></g><circle cx="12" cy="16.4" r="1.3" fill="C"/>)";
    case HomeIcon::cloud:
        // The same cloud outline is repeated in the sync, done and off drawings, with slightly
        // different stroke widths; change its path in all four to keep them aligned when the state
        // switches.
        return R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .6-9A6 6 0 0 0 6.6 9.1 5 5 0 0 0 7 19z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
    case HomeIcon::cloudSync:
        return R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .6-9A6 6 0 0 0 6.6 9.1 5 5 0 0 0 7 19z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/><g fill="none" stroke="C" stroke-width="1.5" stroke-linecap="round"><path d="M15 14a3 3 0 0 1-5.2 1.6"/><path d="M9 14a3 3 0 0 1 5.2-1.6"/><path d="M14.4 11v1.7h-1.7M9.6 17v-1.7h1.7"/></g>)";
    case HomeIcon::cloudDone:
        return R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .6-9A6 6 0 0 0 6.6 9.1 5 5 0 0 0 7 19z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/><path d="M9 13.8l2.2 2.2 4-4.2" fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
    case HomeIcon::cloudOff:
        return R"(<path d="M7 19h10.5a4.5 4.5 0 0 0 .6-9A6 6 0 0 0 6.6 9.1 5 5 0 0 0 7 19z" fill="none" stroke="C" stroke-width="1.7" stroke-linejoin="round"/><path d="M3 3l18 18" stroke="C" stroke-width="1.9" stroke-linecap="round"/>)";
    case HomeIcon::refresh:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M19 12a7 7 0 1 1-2.1-5"/><path d="M19 4v4.5h-4.5"/></g>)";
    case HomeIcon::lineChart:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 3.5v17h17"/><path d="M7 15l4-5 3.5 3.5L20 7"/></g>)";
    case HomeIcon::table:
        // The column line starts at y = 9.3, on the first row line, so the top row stays undivided
        // like a table header.
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><rect x="3" y="4" width="18" height="16" rx="1.5"/><path d="M3 9.3h18M3 14.6h18M9 9.3V20"/></g>)";
    case HomeIcon::checkBox:
        // The tick is fixed white and does not take the requested colour, so it stands out from
        // the filled box; on a white box it would vanish.
        return R"(<rect x="3" y="3" width="18" height="18" rx="2.5" fill="C"/><path d="M7 12.3l3.3 3.3L17.2 8.6" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case HomeIcon::play:
        // Play and pause are filled shapes without a stroke, so their edges lie exactly on the
        // path.
        return R"(<path d="M8 5.5v13l10.5-6.5z" fill="C"/>)";
    case HomeIcon::pause:
        // The bars span 7 to 10.6 and 13.4 to 17, mirrored about the centre at 12.
        return R"(<path d="M7 5h3.6v14H7zM13.4 5H17v14h-3.6z" fill="C"/>)";
    case HomeIcon::fullscreen:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/></g>)";
    case HomeIcon::fullscreenExit:
        // The fullscreen corners turned inward: the bends lie at 9 and 15 instead of 4 and 20.
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><path d="M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5"/></g>)";
    case HomeIcon::back:
        return R"(<g fill="none" stroke="C" stroke-width="2.1" stroke-linecap="round" stroke-linejoin="round"><path d="M20 12H5"/><path d="M11 5l-7 7 7 7"/></g>)";
    case HomeIcon::chevronLeft:
        // The two chevrons mirror each other about x = 12: this tip is at 8 with ends at 15, the
        // right one has its tip at 16 and ends at 9.
        return R"(<path d="M15 5l-7 7 7 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case HomeIcon::chevronRight:
        return R"(<path d="M9 5l7 7-7 7" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case HomeIcon::eye:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linejoin="round"><path d="M2 12s3.6-6.5 10-6.5S22 12 22 12s-3.6 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3.2"/></g>)";
    case HomeIcon::eyeOff:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linejoin="round" stroke-linecap="round"><path d="M6.3 7.1C3.6 8.9 2 12 2 12s3.6 6.5 10 6.5c1.9 0 3.6-.6 5-1.4M10 5.7c.6-.1 1.3-.2 2-.2 6.4 0 10 6.5 10 6.5s-.9 1.7-2.6 3.4"/><path d="M9.8 9.8a3.2 3.2 0 0 0 4.4 4.4"/><path d="M3 3l18 18"/></g>)";
    case HomeIcon::clock:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><circle cx="12" cy="12" r="9"/><path d="M12 7v5.2l3.4 2"/></g>)";
    case HomeIcon::download:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M12 4v11"/><path d="M7 10.5l5 5 5-5"/><path d="M4.5 19.5h15"/></g>)";
    case HomeIcon::settings:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M10.3 3h3.4l.5 2.4 1.7 1 2.3-.8 1.7 2.9-1.8 1.6v2l1.8 1.6-1.7 2.9-2.3-.8-1.7 1-.5 2.4h-3.4l-.5-2.4-1.7-1-2.3.8-1.7-2.9 1.8-1.6v-2L4.1 8.5l1.7-2.9 2.3.8 1.7-1z"/><circle cx="12" cy="12" r="2.8"/></g>)";
    }
    // Reached only by a value outside the enumerators, as each of them returns above; the caller
    // still gets a valid pointer.
    return "";
}

} // namespace

// For places that show a pixmap directly, such as a label: the caller passes the pixel ratio of
// its screen, which otherwise counts as 1.
QPixmap homeIconPixmap(HomeIcon icon, const QColor& color, int size, qreal dpr)
{
    return kitSvgPixmap(svgBody(icon), color, size, dpr);
}

QIcon homeIcon(HomeIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
