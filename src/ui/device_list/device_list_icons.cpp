/*
 * Holds the device list's icons as SVG fragments and has the kit render them in a given colour and
 * size, as a pixmap or as a QIcon. Both functions pick the drawing through svgBody(), so a new
 * icon needs one more case there and a value in the enum.
 */
#include "ui/device_list/device_list_icons.h"

#include "kit/kit_icons.h"

namespace {

// 24 by 24 drawings; "C" stands for the colour.
const char* svgBody(DeviceListIcon icon)
{
    switch (icon) {
    case DeviceListIcon::add:
        return R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
    case DeviceListIcon::pin:
        // The same path as pinOutline, filled and with a thinner stroke, so the shape stays in
        // place when a card switches between the two.
        return R"(<path d="M9 3h6l-1 6 3.5 3.5v1.5H13v6l-1 1.5-1-1.5v-6H6.5v-1.5L10 9z" fill="C" stroke="C" stroke-width="1.2" stroke-linejoin="round"/>)";
    case DeviceListIcon::pinOutline:
        return R"(<path d="M9 3h6l-1 6 3.5 3.5v1.5H13v6l-1 1.5-1-1.5v-6H6.5v-1.5L10 9z" fill="none" stroke="C" stroke-width="1.6" stroke-linejoin="round"/>)";
    case DeviceListIcon::edit:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"><path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/></g>)";
    case DeviceListIcon::deleteBin:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round" stroke-linecap="round"><path d="M4 7h16M9.5 7V4.5h5V7"/><path d="M6 7l1 13h10l1-13"/><path d="M10 11v5.5M14 11v5.5"/></g>)";
    case DeviceListIcon::searchOff:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="10" cy="10" r="6"/><path d="M14.5 14.5L20 20"/><path d="M7.5 7.5l5 5M12.5 7.5l-5 5"/></g>)";
    case DeviceListIcon::location:
        // The curve uses a lowercase c. In these drawings a capital C appears only as the colour
        // mark, and new paths should keep to that.
        return R"(<path d="M12 21s-6.5-6.2-6.5-11a6.5 6.5 0 0 1 13 0c0 4.8-6.5 11-6.5 11z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/><circle cx="12" cy="10" r="2.4" fill="C"/>)";
    case DeviceListIcon::devicesLarge:
        return R"(<g fill="none" stroke="C" stroke-width="1.4" stroke-linejoin="round"><rect x="2.5" y="5" width="13" height="10" rx="1.2"/><path d="M6 18.5h6M9 15v3.5"/><rect x="17" y="8" width="4.5" height="10.5" rx="1"/><path d="M18.6 16.5h1.3"/></g>)";
    }
    // Reached only for a value outside the enum. Leaving out a default lets compilers warn about
    // an enumerator without a case.
    return "";
}

} // namespace

QPixmap deviceListIconPixmap(DeviceListIcon icon, const QColor& color, int size, qreal dpr)
{
    return kitSvgPixmap(svgBody(icon), color, size, dpr);
}

QIcon deviceListIcon(DeviceListIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
