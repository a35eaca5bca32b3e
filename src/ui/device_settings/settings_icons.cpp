#include "ui/device_settings/settings_icons.h"

#include "kit/kit_icons.h"

namespace {

// 24 by 24 drawings; "C" stands for the colour.
const char* svgBody(SettingsIcon icon)
{
    switch (icon) {
    case SettingsIcon::box:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5l8 4.5 8-4.5M12 12v9"/></g>)";
    case SettingsIcon::bridge:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M2.5 16h19M4 16V9M20 16V9M2.5 9C7 9 9 12 12 12s5-3 9.5-3M8 16v-4.5M16 16v-4.5M12 16v-4"/></g>)";
    case SettingsIcon::sliders:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12M20 18h0"/><circle cx="16" cy="6" r="2"/><circle cx="10" cy="12" r="2"/><circle cx="18" cy="18" r="2"/></g>)";
    case SettingsIcon::brightness:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="12" cy="12" r="4"/><path d="M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/></g>)";
    case SettingsIcon::battery:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="7" width="16" height="10" rx="2"/><path d="M21 10.5v3"/><path d="M6 10v4M9 10v4M12 10v4" stroke-linecap="round"/></g>)";
    case SettingsIcon::picture:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="3" y="4.5" width="18" height="15" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/><path d="M3.5 17l5-5 4 4 3-3 5 5"/></g>)";
    case SettingsIcon::camera:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M3 8h4l2-3h6l2 3h4v11H3z"/><circle cx="12" cy="13" r="3.5"/></g>)";
    case SettingsIcon::clockTask:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="11" cy="11" r="7.5"/><path d="M11 7v4l2.5 1.5M15.5 19l2 2 4-4"/></g>)";
    case SettingsIcon::screenshotFrame:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M3.5 8V4.5H7M17 4.5h3.5V8M20.5 16v3.5H17M7 19.5H3.5V16"/><rect x="8.5" y="8.5" width="7" height="7" rx="1" fill="C"/></g>)";
    case SettingsIcon::swap:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4 8h14l-3.5-3.5M20 16H6l3.5 3.5"/></g>)";
    case SettingsIcon::power:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><path d="M12 3v8"/><path d="M7 6.5a7.5 7.5 0 1 0 10 0"/></g>)";
    case SettingsIcon::globe:
        return R"(<g fill="none" stroke="C" stroke-width="1.7"><circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c2.5 2.5 3.5 5.5 3.5 8.5s-1 6-3.5 8.5M12 3.5C9.5 6 8.5 9 8.5 12s1 6 3.5 8.5"/></g>)";
    case SettingsIcon::wifi:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><path d="M2.5 9a14 14 0 0 1 19 0M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0"/><circle cx="12" cy="19" r="1.2" fill="C"/></g>)";
    case SettingsIcon::clock:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/></g>)";
    case SettingsIcon::download:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M12 3.5v12M7 11l5 5 5-5M4.5 20h15"/></g>)";
    case SettingsIcon::mapPoints:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="6" cy="17" r="2.5"/><circle cx="18" cy="7" r="2.5"/><circle cx="17" cy="18" r="2"/><path d="M8 15.5l8-7M8.5 17.3l6.5.5"/></g>)";
    case SettingsIcon::storage:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><ellipse cx="12" cy="6" rx="7.5" ry="2.8"/><path d="M4.5 6v12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8V6M4.5 12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8"/></g>)";
    case SettingsIcon::tools:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M14.5 6.5a4 4 0 0 0 5 5l-8.5 8.5a2.1 2.1 0 0 1-3-3z"/><path d="M4 4l5 5M3.5 6.5l3-3"/></g>)";
    case SettingsIcon::edit:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 7l4 4"/></g>)";
    case SettingsIcon::qrCode:
        return R"(<g fill="none" stroke="C" stroke-width="1.7"><rect x="4" y="4" width="6" height="6"/><rect x="14" y="4" width="6" height="6"/><rect x="4" y="14" width="6" height="6"/></g><path fill="C" d="M14 14h2.5v2.5H14zM17.5 17.5H20V20h-2.5zM14 18h2v2h-2zM18 14h2v2h-2z"/>)";
    case SettingsIcon::copy:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"><rect x="8" y="8" width="12" height="12" rx="1.5"/><path d="M16 8V5.5A1.5 1.5 0 0 0 14.5 4h-9A1.5 1.5 0 0 0 4 5.5v9A1.5 1.5 0 0 0 5.5 16H8"/></g>)";
    case SettingsIcon::chevronDown:
        return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case SettingsIcon::chevronUp:
        return R"(<path d="M6 15l6-6 6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case SettingsIcon::chevronRight:
        return R"(<path d="M9 6l6 6-6 6" fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    case SettingsIcon::refresh:
        return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4.5H15"/></g>)";
    case SettingsIcon::help:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M9.7 9.5a2.4 2.4 0 1 1 3.3 2.2c-.7.3-1 .8-1 1.5v.5"/></g><circle cx="12" cy="16.8" r="1.1" fill="C"/>)";
    case SettingsIcon::eye:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/></g>)";
    case SettingsIcon::eyeOff:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/><path d="M4 20L20 4"/></g>)";
    case SettingsIcon::cloud:
        return R"(<path d="M7 18.5h10.5a4 4 0 0 0 .5-8 6 6 0 0 0-11.5 1.5A3.3 3.3 0 0 0 7 18.5z" fill="none" stroke="C" stroke-width="1.8" stroke-linejoin="round"/>)";
    case SettingsIcon::check:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="8.5"/><path d="M8 12.3l2.7 2.7L16 9.5"/></g>)";
    case SettingsIcon::error:
        return R"(<g fill="none" stroke="C" stroke-width="2" stroke-linecap="round"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5v5.5"/></g><circle cx="12" cy="16.3" r="1.2" fill="C"/>)";
    case SettingsIcon::settings:
        return R"(<g fill="none" stroke="C" stroke-width="1.8"><circle cx="12" cy="12" r="3"/><path d="M12 2.8v3M12 18.2v3M2.8 12h3M18.2 12h3M5.5 5.5l2.1 2.1M16.4 16.4l2.1 2.1M5.5 18.5l2.1-2.1M16.4 7.6l2.1-2.1" stroke-linecap="round"/></g>)";
    case SettingsIcon::topic:
        return R"(<g fill="none" stroke="C" stroke-width="1.8" stroke-linecap="round"><path d="M4 5h16v11H9l-5 4z" stroke-linejoin="round"/><path d="M8 9h8M8 12.5h5"/></g>)";
    case SettingsIcon::swapUnit:
        break;
    }
    return R"(<g fill="none" stroke="C" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="M7 4v16M7 4L4 7M7 4l3 3M17 20V4M17 20l-3-3M17 20l3-3"/></g>)";
}

} // namespace

QIcon settingsIcon(SettingsIcon icon, const QColor& color, int size)
{
    return kitSvgIcon(svgBody(icon), color, size);
}
