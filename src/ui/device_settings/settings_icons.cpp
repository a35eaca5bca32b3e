/*
 * Turns a SettingsIcon into a QIcon of the wanted colour and size. svgBody() picks the inner SVG
 * markup, in which "C" marks each place for the colour, and settingsIcon() passes it with the
 * colour to kitSvgIcon(). The markup consists of string literals, so the returned pointers stay
 * valid for the whole run.
 */
#include "ui/device_settings/settings_icons.h"

#include "kit/kit_icons.h"

namespace {

// 24 by 24 drawings; "C" stands for the colour.
const char* svgBody(SettingsIcon icon)
{
    // Every icon has a case and there is no default. A new icon without a case would leave the
    // switch and get the swapUnit drawing. No path here uses a capital C as its curve command, so
    // that letter only ever means the colour; the help icon draws its curve with the relative "c".
    switch (icon) {
    case SettingsIcon::edit:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/></g>)";
    // The three corner squares are outlines, while the small blocks are filled, so the colour
    // appears once as a stroke and once as a fill.
    case SettingsIcon::qrCode:
        return R"(<g fill="none" stroke="C" stroke-width="1.7"><rect x="4" y="4" width="6" height="6"/><rect x="14" y="4" width="6" height="6"/><rect x="4" y="14" width="6" height="6"/></g><path fill="C" d="M14 14h2.5v2.5H14zM17.5 17.5H20V20h-2.5zM14 18h2v2h-2zM18 14h2v2h-2z"/>)";
    case SettingsIcon::copy:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="8" y="8" width="12" height="12" rx="1.5"/><path d="M16 8V5.5A1.5 1.5 0 0 0 14.5 4h-9A1.5 1.5 0 0 0 4 5.5v9A1.5 1.5 0 0 0 5.5 16H8"/></g>)";
    // The three chevrons are one shape turned. This one runs from (6,9) to (12,15) to (18,9), up
    // runs (6,15), (12,9), (18,15), and right runs (9,6), (15,12), (9,18).
    case SettingsIcon::chevronDown:
        return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case SettingsIcon::chevronUp:
        return R"(<path d="M6 15l6-6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case SettingsIcon::chevronRight:
        return R"(<path d="M9 6l6 6-6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The arc runs clockwise from (19.5,12) around the centre (12,12) and stops at (17.3,6.7),
    // about 315 degrees on; the arrow head has its corner at (19.5,8.5).
    case SettingsIcon::refresh:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4.5H15"/></g>)";
    case SettingsIcon::help:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M9.7 9.5a2.4 2.4 0 1 1 3.3 2.2c-.7.3-1 .8-1 1.5v.5"/></g><circle cx="12" cy="16.8" r="1.1" fill="C"/>)";
    case SettingsIcon::eye:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/></g>)";
    // The same eye as above with a stroke from (4,20) to (20,4). Change both together, or the eye
    // will jump when a password is shown or hidden.
    case SettingsIcon::eyeOff:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/><path d="M4 20L20 4"/></g>)";
    case SettingsIcon::cloud:
        return R"(<path d="M7 18.5h10.5a4 4 0 0 0 .5-8 6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
    case SettingsIcon::check:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="8.5"/><path d="M8 12.3l2.7 2.7L16 9.5"/></g>)";
    // The dot stands outside the group, so it is filled and takes no outline.
    case SettingsIcon::error:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5v5.5"/></g><circle cx="12" cy="16.3" r="1.2" fill="C"/>)";
    case SettingsIcon::settings:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="3"/><path d="M12 2.8v3M12 18.2v3M2.8 12h3M18.2 12h3M5.5 5.5l2.1 2.1M16.4 16.4l2.1 2.1M5.5 18.5l2.1-2.1M16.4 7.6l2.1-2.1" stroke-linecap="round"/></g>)";
    case SettingsIcon::topic:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M4 5h16v11H9l-5 4z" stroke-linejoin="round"/><path d="M8 9h8M8 12.5h5"/></g>)";
    // Leaves the switch for the final return, which gives the function a result on every path.
    case SettingsIcon::swapUnit:
        break;
    }
    return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M7 4v16M7 4L4 7M7 4l3 3M17 20V4M17 20l-3-3M17 20l3-3"/></g>)";
}

} // namespace

// The drawings use a 24 by 24 grid, so the default size maps one unit to one pixel. At size 18 the
// scale is 0.75, and a stroke of 1.8 comes out 1.35 wide.
QIcon settingsIcon(SettingsIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
