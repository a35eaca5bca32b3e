/*
 * Maps each icon name to a small SVG body and has kitSvgIcon() turn it into a QIcon in the wanted
 * colour and size. The bodies are string literals, so the pointers stay valid for the whole run.
 */
#include "ui/measurement/measurement_icons.h"

#include "kit/kit_icons.h"

namespace {

// 24 by 24 drawings; "C" stands for the colour. Marks inside filled shapes are holes
// (even-odd fill), so every icon needs one colour only.
const char* svgBody(MeasureIcon icon)
{
    // No path uses the SVG curve command C, so each capital C in a body is the colour mark; curves
    // are drawn with the arc command. Keep to that when adding a drawing.
    switch (icon) {
    case MeasureIcon::play:
        // From (8, 5.5) down 13 to (8, 18.5), then to the tip at (18.5, 12), which lies on the
        // middle line.
        return R"(<path d="M8 5.5v13l10.5-6.5z" fill="C"/>)";
    case MeasureIcon::stop:
        return R"(<rect x="6" y="6" width="12" height="12" rx="1.5" fill="C"/>)";
    case MeasureIcon::calendar:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/></g>)";
    case MeasureIcon::chevronDown:
        return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case MeasureIcon::chevronRight:
        return R"(<path d="M9 6l6 6-6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case MeasureIcon::clock:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/></g>)";
    case MeasureIcon::hourglass:
        // The halves mirror each other about y = 12: the upper tip ends at y = 11, the lower one
        // at 13. Change both together.
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M6.5 3.5h11M6.5 20.5h11"/><path d="M8 3.5v3a4 4 0 0 0 2 3.5l2 1 2-1a4 4 0 0 0 2-3.5v-3M8 20.5v-3a4 4 0 0 1 2-3.5l2-1 2 1a4 4 0 0 1 2 3.5v3"/></g>)";
    case MeasureIcon::bell:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/></g>)";
    case MeasureIcon::save:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M4.5 4.5h12l3 3v12h-15z"/><path d="M8 4.5v5h7v-5M8 19.5v-6h8v6"/></g>)";
    case MeasureIcon::add:
        return R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)";
    case MeasureIcon::close:
        return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" fill="none" stroke="C" stroke-width="2" stroke-linecap="round"/>)";
    case MeasureIcon::remove:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4.5 6.5h15M9.5 6.5V4h5v2.5M6.5 6.5l1 14h9l1-14"/><path d="M10.5 10v7M13.5 10v7"/></g>)";
    case MeasureIcon::allChecked:
        // The check is a second outline inside the box. With the even-odd rule it is a hole
        // whichever way it is drawn; the default rule would make that depend on direction.
        return R"(<path fill="C" fill-rule="evenodd" d="M5.5 3h13A2.5 2.5 0 0 1 21 5.5v13a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 18.5v-13A2.5 2.5 0 0 1 5.5 3zM6.4 12.3l1.6-1.6 2.4 2.4 5.6-5.6 1.6 1.6-7.2 7.2z"/>)";
    case MeasureIcon::someChecked:
        // The bar spans x 7 to 17 and y 10.9 to 13.1, centred on (12, 12).
        return R"(<path fill="C" fill-rule="evenodd" d="M5.5 3h13A2.5 2.5 0 0 1 21 5.5v13a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 18.5v-13A2.5 2.5 0 0 1 5.5 3zM7 10.9h10v2.2H7z"/>)";
    case MeasureIcon::noneChecked:
        // The empty box comes from the return below the switch, which also catches a value without
        // a case, so the result is not null. A new icon without its own case would therefore show
        // as an empty box.
        break;
    }
    // The stroke adds 0.9 on each side, so the box paints from 3.1 to 20.9, close to the 3 to 21
    // of the filled boxes.
    return R"(<rect x="4" y="4" width="16" height="16" rx="2.2" fill="none" stroke="C" stroke-width="1.8"/>)";
}

} // namespace

QIcon measureIcon(MeasureIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
